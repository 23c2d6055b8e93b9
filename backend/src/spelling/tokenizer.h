#pragma once
// The words of a note text that spell checking judges. Addresses, placeholders and, for Markdown,
// code, link targets, HTML tags and the note syntax's chips are passed over, and so are words no
// dictionary can be expected to know (with digits or "_", one letter, all capitals, inner
// capitals). Pure: no state, never fails.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace tsl::spelling {

struct SpellToken {
  std::string_view word;  // a slice of the input text
  std::size_t start = 0;  // UTF-16 code units, as the front end slices the same text
  std::size_t end = 0;    // exclusive
};

// Byte offsets (start, end exclusive) of text that holds no words.
using MaskedRange = std::pair<std::size_t, std::size_t>;

// The words of valid UTF-8 text, in text order.
std::vector<SpellToken> spell_tokenize(std::string_view text, bool markdown);

// Every run from `open` to just after the next `close` (to the end of the text when none follows).
std::vector<MaskedRange> mask_delimited(std::string_view text, std::string_view open, std::string_view close);

}  // namespace tsl::spelling
