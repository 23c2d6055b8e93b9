#pragma once
// Text clean-up for file names, cutting texts by characters, and the check before a text goes to a
// C interface; inputs are valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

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
// A NUL would end the text early at a C interface, which would then act on a shorter text than
// the one the caller named: "The {what} holds a NUL character".
Result<void> refuse_nul(std::string_view text, std::string_view what);
// ISO-8859-1 bytes as text: each byte is the character of the same number.
std::string latin1_to_string(std::span<const std::uint8_t> bytes);

}  // namespace tsl
