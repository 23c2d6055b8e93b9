/*
 * Supplies the wording of read errors and the range check for integers. A value that does not fit
 * is passed around as a Found, which the message builders turn into text. These functions only
 * return or fill in a string; recording the error and stopping is left to the caller.
 */
#pragma once
// The reader's error texts, worded as serde and serde_json word them, and how they describe what
// was found.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tsl::json {
// A declaration is enough here, since Content is only taken by reference.
struct Content;
}

namespace tsl::json::detail {

inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// What a value's visitor expects, in the words of the error texts.
inline constexpr std::string_view kExpectBool = "a boolean";
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectUnit = "unit";
inline constexpr std::string_view kExpectVariant = "variant identifier";

// What stood where something else was expected.
struct Found {
  // Selects which field below carries the value; Null, Seq and Map use none of them, and the rest
  // keep their defaults.
  enum class Kind { Null, Bool, Unsigned, Signed, Float, String, Seq, Map };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  // Only a view: the string it refers to must live as long as this Found is used.
  std::string_view text;
};
Found found(const Content& content);

// null, boolean `true`, integer `5`, floating point `1.0`, string "x", sequence, map.
std::string describe(const Found& found);

// For a value of the wrong kind, such as a string where a number belongs.
std::string invalid_type(const Found& found, std::string_view expected);
// For a value of the right kind that is not acceptable, such as an integer out of range.
std::string invalid_value(const Found& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);

// An integer found for a member of integer type T (named `type`, "u32"): stored, or the error.
template <class T>
bool integer_from(const Found& found, std::string_view type, T& out, std::string& error) {
  // std::in_range compares by mathematical value, so a negative number never wraps into an
  // unsigned type. For u8, 255 fits while 256 and -1 do not. T must be a standard integer type,
  // not bool or a character type.
  const bool fits = (found.kind == Found::Kind::Unsigned && std::in_range<T>(found.u)) ||
                    (found.kind == Found::Kind::Signed && std::in_range<T>(found.i));
  if (fits) {
    // The cast cannot lose anything, because the range was checked above.
    out = found.kind == Found::Kind::Unsigned ? static_cast<T>(found.u) : static_cast<T>(found.i);
    return true;
  }
  const bool integer = found.kind == Found::Kind::Unsigned || found.kind == Found::Kind::Signed;
  // For u8, 300 gives "invalid value: integer `300`, expected u8". A float is refused as a wrong
  // type even when it is whole, so 5.0 does not pass as 5. In both cases out keeps its old value.
  error = integer ? invalid_value(found, type) : invalid_type(found, type);
  return false;
}

}  // namespace tsl::json::detail
