/*
 * Holds the argument steps too long for the header: secrets move into self-wiping storage while
 * being read, and id texts are parsed in the later checking pass.
 */
#include "dispatch/command.h"

namespace tsl::dispatch::arg {

Result<SecureString> Secret::read(const Args& args) const {
  auto text = args.required<std::string>(key);
  if (!text) return text.failure();
  SecureString secret(*text);
  // Wiped after the copy and before the string is freed, so the secret does not linger in released
  // memory.
  wipe(*text);
  return secret;
}

Result<std::optional<SecureString>> OptionalSecret::read(const Args& args) const {
  auto text = args.optional<std::string>(key);
  if (!text) return text.failure();
  std::optional<SecureString> secret;
  if (*text) {
    secret.emplace(**text);
    wipe(**text);
  }
  return secret;
}

Result<CheckedId> Id::check(std::string text) const {
  auto id = parse_item_id(text);
  if (!id) return id.failure();
  // The text is moved only after parsing has finished with it.
  return CheckedId{*id, std::move(text)};
}

Result<std::optional<CheckedId>> OptionalId::check(std::optional<std::string> text) const {
  if (!text) return std::optional<CheckedId>();
  auto id = Id{key}.check(std::move(*text));
  if (!id) return id.failure();
  return std::optional<CheckedId>(std::move(*id));
}

Result<std::optional<std::vector<CheckedId>>> OptionalIds::check(std::optional<std::vector<std::string>> texts) const {
  // Absent stays distinct from empty: no list gives none, while an empty list gives a present list
  // with no ids.
  if (!texts) return std::optional<std::vector<CheckedId>>();
  std::vector<CheckedId> ids;
  ids.reserve(texts->size());
  for (std::string& text : *texts) {
    auto id = Id{key}.check(std::move(text));
    // The first bad id fails the whole argument, and the ids already checked are dropped.
    if (!id) return id.failure();
    ids.push_back(std::move(*id));
  }
  return std::optional<std::vector<CheckedId>>(std::move(ids));
}

}  // namespace tsl::dispatch::arg
