/*
 * Parses a call's argument text once, then serves lookups by key and words their failures with the
 * command and key.
 */
#include "dispatch/args.h"

#include <variant>

namespace tsl::dispatch {

Result<Args> Args::parse(const Invoke& invoke) {
  // The argument text is not parsed here; the flag lets missing() name the payload as the reason.
  if (invoke.bytes_payload) return Args(invoke.name, json::Content{}, true);
  auto content = json::parse<json::Content>(invoke.args);
  if (!content) return content.failure();
  return Args(invoke.name, std::move(*content), false);
}

// The pointer leads into object_, so it must not outlive this Args.
const json::Content* Args::find(std::string_view key) const {
  const auto* members = std::get_if<json::Content::Map>(&object_.data);
  if (members == nullptr) return nullptr;
  // Searched from the back: {"a":1,"a":2} gives 2 for "a".
  for (auto it = members->rbegin(); it != members->rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

Failure Args::missing(std::string_view key) const {
  if (bytes_payload_) {
    return invalid(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                    command_, key));
  }
  return invalid(key, fmt::format("command {} missing required key {}", command_, key));
}

Failure Args::invalid(std::string_view key, std::string_view reason) const {
  return fail("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

}  // namespace tsl::dispatch
