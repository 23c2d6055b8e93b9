/*
 * Narrows a view from both ends, one whole UTF-8 scalar at a time, without copying.
 */
#include "spelling/trim.h"

#include "base/unicode.h"

namespace tsl::spelling {

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_white_space(next_scalar(text, next))) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Steps back over continuation bytes (10xxxxxx) to the scalar's first byte, as next_scalar
    // reads forwards only.
    std::size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
    std::size_t probe = back;
    if (!is_white_space(next_scalar(text, probe))) break;
    end = back;
  }
  return text.substr(start, end - start);
}

}  // namespace tsl::spelling
