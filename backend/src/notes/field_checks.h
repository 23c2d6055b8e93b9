#pragma once
// The checks a note's own fields pass before they are stored, whether a local save hands them over
// or a paired device sends them: the size of its title and text, and the form of its colours. A
// colour reaches the page inside a style, so only a name or a hex colour is taken.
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

// None, the empty text, or a colour name or "#" and hex digits: at most 32 ASCII letters and
// digits after an optional "#". Else "\"{}\" is not a colour".
Result<void> check_color(std::optional<std::string_view> color);

// None, or a word of at most 32 ASCII letters, digits and "-". Else "\"{}\" is not a colour
// treatment".
Result<void> check_color_treatment(std::optional<std::string_view> treatment);

}  // namespace tsl::notes
