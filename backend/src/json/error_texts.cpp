/*
 * Builds the texts of JSON read errors. A Content value is first reduced to a Found, which
 * describe turns into words such as "integer `5`"; invalid_type and invalid_value put those words
 * before what was expected. Strings pass through quoted, so control or invisible characters from
 * the input appear as escapes in the message. The remaining builders need only names or lengths.
 */
#include "json/error_texts.h"

#include <iterator>
#include <type_traits>
#include <variant>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/unicode.h"
#include "json/content.h"
#include "json/float_text.h"

namespace tsl::json::detail {

namespace {

// Characters a debug rendering shows as they are: not controls, format characters, surrogates,
// private use, unassigned, or separators other than the space.
bool is_printable(char32_t c) {
  // Printable ASCII is settled without a Unicode lookup. DEL (0x7f) is left out and falls to the
  // control case below.
  if (c >= 0x20 && c < 0x7f) return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UNASSIGNED:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    // The plain space has already returned true, so this catches others such as the no-break space
    // U+00A0.
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

// A text in double quotes with the escapes of a debug rendering: "a\"b\n\u{1}".
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    // Remembers where the character begins, because next_scalar moves pos past it.
    const std::size_t start = pos;
    const char32_t c = next_scalar(text, pos);
    switch (c) {
      case U'\0':
        out += "\\0";
        // Continues the for loop, not the switch, and so skips the general handling below.
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'"':
        out += "\\\"";
        continue;
      default:
        break;
    }
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) || !is_printable(c)) {
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      // Copies the original bytes of the character, so nothing has to be encoded again.
      out.append(text.substr(start, pos - start));
    }
  }
  out += '"';
  return out;
}

}  // namespace

// A null matches no branch and keeps the defaults of Found, whose kind starts as Null.
Found found(const Content& content) {
  Found f;
  std::visit(
      [&f](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          f.kind = Found::Kind::Bool;
          f.boolean = v;
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          f.kind = Found::Kind::Unsigned;
          f.u = v;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          f.kind = Found::Kind::Signed;
          f.i = v;
        } else if constexpr (std::is_same_v<T, double>) {
          f.kind = Found::Kind::Float;
          f.f = v;
        } else if constexpr (std::is_same_v<T, std::string>) {
          f.kind = Found::Kind::String;
          // Borrows the text rather than copying it, so the Found must not outlive the content or
          // survive a change to it.
          f.text = v;
        } else if constexpr (std::is_same_v<T, Content::Seq>) {
          f.kind = Found::Kind::Seq;
        } else if constexpr (std::is_same_v<T, Content::Map>) {
          f.kind = Found::Kind::Map;
        }
      },
      content.data);
  return f;
}

// Lists and maps are named by kind only, so their contents stay out of the message.
std::string describe(const Found& found) {
  switch (found.kind) {
    case Found::Kind::Null:
      return "null";
    case Found::Kind::Bool:
      return fmt::format("boolean `{}`", found.boolean);
    case Found::Kind::Unsigned:
      return fmt::format("integer `{}`", found.u);
    case Found::Kind::Signed:
      return fmt::format("integer `{}`", found.i);
    case Found::Kind::Float:
      return fmt::format("floating point `{}`", display_float(found.f));
    case Found::Kind::String:
      return "string " + quoted(found.text);
    case Found::Kind::Seq:
      return "sequence";
    case Found::Kind::Map:
      return "map";
  }
  // Reached only if kind holds none of the listed values.
  return {};
}

// For a boolean where text was wanted: "invalid type: boolean `true`, expected a string".
std::string invalid_type(const Found& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

std::string invalid_value(const Found& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(found), expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

// The wording depends on the number of names. For an unknown "x", the names a and b give "expected
// `a` or `b`", while a, b and c give "expected one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string out = fmt::format("unknown variant `{}`, ", name);
  if (names.empty()) return out + "there are no variants";
  out += "expected ";
  if (names.size() == 1) return out + fmt::format("`{}`", names[0]);
  if (names.size() == 2) return out + fmt::format("`{}` or `{}`", names[0], names[1]);
  out += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    fmt::format_to(std::back_inserter(out), "`{}`", names[i]);
  }
  return out;
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

std::string duplicate_field(std::string_view name) {
  return fmt::format("duplicate field `{}`", name);
}

}  // namespace tsl::json::detail
