#pragma once
// The checks a note's own fields pass before they are stored, whether a local save hands them over
// or a paired device sends them: the size of its title and text, and the form of its colours and
// times; and the names of tags and templates, checked alike for the same reasons.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::notes {

// Title and text together, in bytes: the largest image a vault takes, and half of the largest
// message that can carry the note to a paired device.
inline constexpr std::size_t kMaxNoteBytes = 33'554'432;

// "Note is too large ({} MiB); the limit is {} MiB" past kMaxNoteBytes.
Result<void> check_note_size(std::string_view title, std::string_view content);

// None, the empty text, or a colour the page can draw (is_css_color). Else "\"{}\" is not a colour".
Result<void> check_color(std::optional<std::string_view> color);

// None, or a word of at most 32 ASCII letters, digits and "-". Else "\"{}\" is not a colour
// treatment".
Result<void> check_color_treatment(std::optional<std::string_view> treatment);

// "its {field} \"{}\" is not a time" unless the text is a UTC time as records hold one.
Result<void> check_time(std::string_view field, std::string_view text);

// A tag's or template's name, and each field name of a template: long enough to tell apart in a
// list, short enough that no single one can swell every listing of the vault.
inline constexpr std::size_t kMaxNameChars = 256;

// "{what} cannot be empty" or "{what} cannot exceed 256 characters", `what` as "Tag name".
Result<void> check_name(std::string_view what, std::string_view name);

}  // namespace tsl::notes
