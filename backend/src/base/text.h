#pragma once
// Text clean-up for file names and cutting texts by characters; inputs are valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tsl {

// Appends a name the user typed as a vault file stem: letters, digits, space, "-" and "_" stay,
// every other character becomes "_".
void vault_name_to_file_stem(std::string_view name, std::string& out);
// Appends the text with the nine characters file systems refuse and the controls as "-".
void replace_unsafe_filename_chars(std::string_view text, std::string& out);
// Appends the first `count` characters of the text with each "-" as "_".
void dashes_to_underscores(std::string_view text, std::size_t count, std::string& out);
// The first `count` characters of the text (all of it when it is shorter).
std::string truncate_chars(std::string_view text, std::size_t count);
// ISO-8859-1 bytes as text: each byte is the character of the same number.
std::string latin1_to_string(std::span<const std::uint8_t> bytes);

}  // namespace tsl
