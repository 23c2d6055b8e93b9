/*
 * Validates the fields of a note and the names of tags and templates, one function for each kind
 * of value. Each returns an empty success or an error text that names the problem, and none
 * changes its input or keeps state, so callers may run them in any order before they store
 * anything.
 */
#include "notes/field_checks.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/unicode.h"
#include "notes/css_colors.h"

namespace tsl::notes {
namespace {

constexpr std::size_t kMiB = 1'048'576;
constexpr std::size_t kMaxWordChars = 32;

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A refused text is quoted in the error only while it is short: it came from outside.
std::string quoted(std::string_view text) {
  // Up to 64 bytes are quoted whole; from 65 on only the first 32 are shown, followed by an
  // ellipsis.
  if (text.size() > kMaxWordChars * 2) return fmt::format("\"{}…\"", text.substr(0, kMaxWordChars));
  return fmt::format("\"{}\"", text);
}

bool is_word(std::string_view text) {
  // The empty text is no word, so an empty treatment is refused although an empty colour passes.
  return !text.empty() && text.size() <= kMaxWordChars &&
         std::ranges::all_of(text, [](char c) { return is_ascii_alnum(c) || c == '-'; });
}

}  // namespace

Result<void> check_note_size(std::string_view title, std::string_view content) {
  const std::size_t bytes = title.size() + content.size();
  if (bytes > kMaxNoteBytes) {
    // Whole MiB, rounded down: 40,000,000 bytes are reported as 38 against the limit of 32.
    return fail("Note is too large ({} MiB); the limit is {} MiB", bytes / kMiB, kMaxNoteBytes / kMiB);
  }
  return {};
}

Result<void> check_color(std::optional<std::string_view> color) {
  if (!color || color->empty() || is_css_color(*color)) return {};
  return fail("{} is not a colour", quoted(*color));
}

Result<void> check_color_treatment(std::optional<std::string_view> treatment) {
  if (!treatment || is_word(*treatment)) return {};
  return fail("{} is not a colour treatment", quoted(*treatment));
}

Result<void> check_time(std::string_view field, std::string_view text) {
  if (is_time_text(text)) return {};
  return fail("its {} \"{}\" is not a time", field, text.substr(0, 64));
}

Result<void> check_name(std::string_view what, std::string_view name) {
  if (name.empty()) return fail("{} cannot be empty", what);
  // Counts Unicode scalars, not bytes, so accented letters do not shorten the allowed name. The
  // count reaches 257 at most, which is enough to tell that the limit is passed.
  std::size_t chars = 0;
  // Counting stops past the limit: a name of millions of characters is refused as quickly.
  for (std::size_t pos = 0; pos < name.size() && chars <= kMaxNameChars; ++chars) next_scalar(name, pos);
  if (chars > kMaxNameChars) return fail("{} cannot exceed {} characters", what, kMaxNameChars);
  return {};
}

}  // namespace tsl::notes
