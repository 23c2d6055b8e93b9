#include "notes/field_checks.h"

#include <algorithm>

#include <fmt/format.h>

namespace tsl::notes {
namespace {

constexpr std::size_t kMiB = 1'048'576;
constexpr std::size_t kMaxWordChars = 32;

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A refused text is quoted in the error only while it is short: it came from outside.
std::string quoted(std::string_view text) {
  if (text.size() > kMaxWordChars * 2) return fmt::format("\"{}…\"", text.substr(0, kMaxWordChars));
  return fmt::format("\"{}\"", text);
}

bool is_word(std::string_view text, bool dash_allowed) {
  return !text.empty() && text.size() <= kMaxWordChars &&
         std::ranges::all_of(text, [&](char c) { return is_ascii_alnum(c) || (dash_allowed && c == '-'); });
}

}  // namespace

Result<void> check_note_size(std::string_view title, std::string_view content) {
  const std::size_t bytes = title.size() + content.size();
  if (bytes > kMaxNoteBytes) {
    return fail("Note is too large ({} MiB); the limit is {} MiB", bytes / kMiB, kMaxNoteBytes / kMiB);
  }
  return {};
}

Result<void> check_color(std::optional<std::string_view> color) {
  if (!color || color->empty()) return {};
  std::string_view word = *color;
  if (word.starts_with('#')) word.remove_prefix(1);
  if (!is_word(word, false)) return fail("{} is not a colour", quoted(*color));
  return {};
}

Result<void> check_color_treatment(std::optional<std::string_view> treatment) {
  if (!treatment || is_word(*treatment, true)) return {};
  return fail("{} is not a colour treatment", quoted(*treatment));
}

}  // namespace tsl::notes
