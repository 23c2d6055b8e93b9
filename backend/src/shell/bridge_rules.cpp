#include "shell/bridge_rules.h"

#include <algorithm>

#include <string_view>

#include "json/writer.h"
#include "shell/navigation.h"

namespace tsl::shell {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The position of the quotation mark that ends the string opened at `open`: the first one not
// escaped by an odd run of backslashes. The end of the text when none is.
std::size_t string_end(std::string_view json, std::size_t open) {
  for (std::size_t at = json.find('"', open + 1); at != std::string_view::npos; at = json.find('"', at + 1)) {
    std::size_t backslashes = 0;
    while (at - backslashes > open + 1 && json[at - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at;
  }
  return json.size();
}

}  // namespace

bool page_may_invoke(std::string_view page_uri) {
#ifdef TSL_DEV_SERVER
  if (origin_text(page_uri) == "http://localhost:1420") return true;
#endif
  // The scheme's letter case does not matter; the host must be exactly ours and end there.
  const std::string own = std::string(kAssetScheme) + "://localhost";
  if (!starts_with_ignoring_case(page_uri, own)) return false;
  const std::string_view rest = page_uri.substr(own.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_plugin_call(std::string_view name) { return name.starts_with("plugin:"); }

std::string reply_envelope(const dispatch::Answer& answer) {
  if (answer) {
    // One buffer of the final size: a chain of concatenations would copy a long list twice and
    // leave a grown-out copy of a resolved secret behind unwiped.
    constexpr std::string_view head = "{\"ok\":true,\"value\":";
    std::string out;
    out.reserve(head.size() + answer->size() + 1);
    out.append(head).append(*answer).push_back('}');
    return out;
  }
  std::string out = "{\"ok\":false,\"error\":";
  json::append_string(answer.error(), out);
  out += '}';
  return out;
}

std::string held_reply_envelope(std::uint64_t id) { return "{\"ok\":true,\"held\":" + std::to_string(id) + "}"; }

AnswerParts answer_parts(std::string_view json, std::size_t part_bytes) {
  if (json.size() < 2 || json.front() != '[' || json.back() != ']') return AnswerParts{false, {json}};
  const std::string_view elements = json.substr(1, json.size() - 2);
  AnswerParts out{true, {}};
  std::size_t start = 0;
  std::size_t depth = 0;
  for (std::size_t at = 0; at < elements.size(); ++at) {
    switch (elements[at]) {
      case '"':
        at = string_end(elements, at);
        break;
      case '[':
      case '{':
        ++depth;
        break;
      case ']':
      case '}':
        --depth;
        break;
      case ',':
        if (depth == 0 && at - start >= part_bytes) {
          out.parts.push_back(elements.substr(start, at - start));
          start = at + 1;
        }
        break;
      default:
        break;
    }
  }
  out.parts.push_back(elements.substr(start));
  return out;
}

bool holds_wide_text(std::string_view utf8) {
  return std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC4; });
}

}  // namespace tsl::shell
