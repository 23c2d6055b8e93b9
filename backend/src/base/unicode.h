#pragma once
// Unicode character data for valid UTF-8 text: scalar values, properties and full lower-casing.
#include <cstddef>
#include <string>
#include <string_view>

namespace tsl {

// The scalar value that starts at `pos` of valid UTF-8 text; moves `pos` past it.
char32_t next_scalar(std::string_view text, std::size_t& pos);
// Appends the UTF-8 encoding of a scalar value.
void append_utf8(char32_t c, std::string& out);
// The byte length of the first `count` scalar values (the whole text when it holds fewer).
std::size_t scalar_prefix_bytes(std::string_view text, std::size_t count);

// The scalar value that ends at `end` of valid UTF-8 text; moves `end` back to its first byte.
char32_t previous_scalar(std::string_view text, std::size_t& end);

// The text without the White_Space characters at both ends, at its start, or at its end.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);
// Whether the text is empty or holds White_Space characters only.
bool is_blank(std::string_view text);

// The property Alphabetic.
bool is_alphabetic(char32_t c);
// The general categories Nd, Nl and No.
bool is_numeric(char32_t c);
// The property White_Space.
bool is_white_space(char32_t c);

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The bytes as text, each ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The full default lower-case mapping without language rules: U+0130 gives two characters,
// U+03A3 gives the final sigma at the end of a word, U+00DF stays as it is.
std::string to_lower(std::string_view text);

}  // namespace tsl
