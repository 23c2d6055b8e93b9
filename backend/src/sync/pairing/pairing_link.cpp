// Writing and reading the pairing link.
#include "sync/pairing/pairing_link.h"

#include <optional>

#include <fmt/format.h>

#include "base/unicode.h"

namespace tsl::sync {

namespace {

// Builds a pairing link from an address, a port and a code, and takes one apart again. Both
// directions share this prefix. Reading walks the query once, collecting views into the caller's
// text, and copies them into the result only after the checks have passed.
constexpr std::string_view kLinkStart = "tessaline://pair";

// 0 to 65535 in decimal digits alone.
std::optional<std::uint16_t> read_port(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Testing after each digit keeps the sum within 32 bits however long the text is: it reaches
    // at most 65535 * 10 + 9 = 655359 before the return.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::string pairing_link(std::string_view address, std::uint16_t port, std::string_view code) {
  return fmt::format("{}?a={}&p={}&c={}", kLinkStart, address, port, code);
}

Result<PairingLinkParts> parse_pairing_link(std::string_view text) {
  text = trim_white_space(text);
  // The size test comes first, so that the index of the '?' is inside the text.
  if (text.size() <= kLinkStart.size() || !text.starts_with(kLinkStart) ||
      text[kLinkStart.size()] != '?') {
    return fail(std::string(kNotAPairingLink));
  }
  std::optional<std::string_view> a, p, c;
  std::string_view query = text.substr(kLinkStart.size() + 1);
  for (;;) {
    const std::size_t end = query.find('&');
    const std::string_view parameter = query.substr(0, end);
    if (const std::size_t equals = parameter.find('='); equals != std::string_view::npos) {
      const std::string_view key = parameter.substr(0, equals);
      const std::string_view value = parameter.substr(equals + 1);
      if (key == "a") a = value;
      if (key == "p") p = value;
      if (key == "c") c = value;
    }
    // The last parameter has no '&' after it. Going on would add 1 to npos, which wraps to 0, and
    // the loop would read the same parameter forever.
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  if (!a || a->empty()) return fail(std::string(kLinkNoAddress));
  if (!c || c->empty()) return fail(std::string(kLinkNoCode));
  if (!p || p->empty()) return fail(std::string(kLinkNoPort));
  const auto port = read_port(*p);
  if (!port) return fail(std::string(kLinkBadPort));
  return PairingLinkParts{std::string(*a), std::string(*c), *port};
}

}  // namespace tsl::sync
