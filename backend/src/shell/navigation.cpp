#include "shell/navigation.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "base/log.h"

namespace tsl::shell {

namespace {

constexpr std::string_view kTarget = "tessaline_lib";
#ifdef TSL_DEV_SERVER
// The development server that serves the front end while it is being worked on.
constexpr std::string_view kDevServerOrigin = "http://localhost:1420";
#endif

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};
constexpr SpecialScheme kSpecialSchemes[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

// A URL's origin when it is a tuple (scheme, host, port); opaque origins have none.
struct TupleOrigin {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;  // none for the scheme's default
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// As a parser of the URL Standard reads its input: leading and trailing controls and spaces go,
// and so does every tab and line break inside.
std::string cleaned(std::string_view url) {
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && is_c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && is_c0_or_space(url.back())) url.remove_suffix(1);
  std::string out;
  for (char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

// The lower-cased scheme and what follows its ":"; none when the text does not start with one.
std::optional<std::pair<std::string, std::string_view>> split_scheme(std::string_view url) {
  if (url.empty() || !is_alpha(url.front())) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return std::pair{std::move(scheme), url.substr(i + 1)};
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme.push_back(ascii_lower(c));
  }
  return std::nullopt;
}

const SpecialScheme* special_scheme(std::string_view scheme) {
  const auto* found = std::ranges::find(kSpecialSchemes, scheme, &SpecialScheme::name);
  return found == std::end(kSpecialSchemes) ? nullptr : found;
}

// Code points a domain may not hold. '%' is among them here: the web view hands over hosts in
// serialised form, so a host that would still need decoding is refused rather than decoded.
bool is_forbidden_in_host(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u >= 0x7f || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

// The host and port of a special URL's authority; none when the URL would fail to parse.
std::optional<TupleOrigin> parse_authority(std::string scheme, const SpecialScheme& special, std::string_view rest) {
  // Special URLs take any run of slashes and backslashes before the authority.
  rest.remove_prefix(std::min(rest.find_first_not_of("/\\"), rest.size()));
  std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/\\?#"), rest.size()));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view after = host.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return std::nullopt;
    if (!after.empty()) port = after.substr(1);
    host = host.substr(0, close + 1);
    const std::string_view inside = host.substr(1, host.size() - 2);
    if (inside.empty() || inside.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
      return std::nullopt;
    }
  } else {
    if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    if (host.empty() || std::ranges::any_of(host, is_forbidden_in_host)) return std::nullopt;
  }

  TupleOrigin origin{std::move(scheme), {}, std::nullopt};
  std::ranges::transform(host, std::back_inserter(origin.host), ascii_lower);
  if (!port.empty()) {
    std::uint32_t value = 0;
    for (char c : port) {
      if (!is_digit(c)) return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 65535) return std::nullopt;
    }
    if (value != special.default_port) origin.port = static_cast<std::uint16_t>(value);
  }
  return origin;
}

std::optional<TupleOrigin> tuple_origin(std::string_view url) {
  const std::string text = cleaned(url);
  auto split = split_scheme(text);
  if (!split) return std::nullopt;
  auto& [scheme, rest] = *split;
  // A blob URL has the origin of the web URL it was made under.
  if (scheme == "blob") {
    auto inner = tuple_origin(rest);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner;
    return std::nullopt;
  }
  const SpecialScheme* special = special_scheme(scheme);
  if (special == nullptr || !special->default_port) return std::nullopt;  // non-special and file: opaque
  return parse_authority(std::move(scheme), *special, rest);
}

std::string serialise(const std::optional<TupleOrigin>& origin) {
  if (!origin) return "null";
  std::string text = origin->scheme + "://" + origin->host;
  if (origin->port) {
    text += ':';
    text += std::to_string(*origin->port);
  }
  return text;
}

}  // namespace

bool is_allowed_navigation(std::string_view url) {
  const std::string text = cleaned(url);
  const auto split = split_scheme(text);
  if (!split) return false;
  const std::string& scheme = split->first;
  if (scheme == kAssetScheme || scheme == "about") return true;
  if (scheme != "http" && scheme != "https") return false;
  const std::optional<TupleOrigin> origin = tuple_origin(text);
#ifdef TSL_DEV_SERVER
  if (serialise(origin) == kDevServerOrigin) return true;
#endif
  return origin && origin->host == kAssetHost;
}

std::string origin_text(std::string_view url) { return serialise(tuple_origin(url)); }

bool navigation_guard(std::string_view url) {
  const bool allowed = is_allowed_navigation(url);
  if (!allowed) log::warn(kTarget, "Refused a navigation away from the app: {}", origin_text(url));
  return allowed;
}

void refuse_new_window(std::string_view url) { log::warn(kTarget, "Refused a new window: {}", origin_text(url)); }

}  // namespace tsl::shell
