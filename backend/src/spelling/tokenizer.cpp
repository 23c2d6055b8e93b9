/*
 * Splits a text into words with their UTF-16 positions, dropping those that touch a masked stretch
 * or have a shape that is not judged. Each kind of mask is found by its own scan over the whole
 * text, so the byte ranges may overlap and come out of order. They are merged into one sorted list
 * before a single forward walk collects the words, which moves a byte offset, a UTF-16 offset and
 * a cursor into that list together. Masks count bytes while tokens report UTF-16 units, so the two
 * must not be mixed.
 */
#include "spelling/tokenizer.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "base/unicode.h"

namespace tsl::spelling {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_capital(char32_t c) {
  return (c >= U'A' && c <= U'Z') || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}
bool is_word_char(char32_t c) { return c == U'_' || is_alphabetic(c) || is_numeric(c); }
bool is_apostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A scalar above U+FFFF is a surrogate pair in UTF-16, hence two units.
std::size_t utf16_units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

bool is_address(std::string_view chunk) {
  if (chunk.find("://") != npos || chunk.starts_with("www.")) return true;
  const std::size_t at = chunk.find('@');
  return at != npos && at != 0 && chunk.find('.', at + 1) != npos;
}

// Web and e-mail addresses: runs without white space or any of ()<>[].
void mask_addresses(std::string_view text, std::vector<MaskedRange>& masks) {
  std::size_t chunk_start = npos;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t here = pos;
    const char32_t c = next_scalar(text, pos);
    const bool breaks = is_white_space(c) || c == U'(' || c == U')' || c == U'<' || c == U'>' ||
                        c == U'[' || c == U']';
    if (breaks) {
      if (chunk_start != npos && is_address(text.substr(chunk_start, here - chunk_start))) {
        // `here` is the offset before the breaking character, so that character stays outside the
        // range.
        masks.emplace_back(chunk_start, here);
      }
      chunk_start = npos;
    } else if (chunk_start == npos) {
      chunk_start = here;
    }
  }
  if (chunk_start != npos && is_address(text.substr(chunk_start))) masks.emplace_back(chunk_start, text.size());
}

std::string_view fence_marker(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t next = pos;
    if (!is_white_space(next_scalar(line, next))) break;
    pos = next;
  }
  line.remove_prefix(pos);
  // Longer runs give the same three-character marker, so a line of four backticks can close a
  // block that three opened.
  if (line.starts_with("```")) return "```";
  if (line.starts_with("~~~")) return "~~~";
  return {};
}

// Fenced code blocks; only a fence line of the opening marker closes a block.
void mask_fences(std::string_view text, std::vector<MaskedRange>& masks) {
  std::string_view open_marker;
  std::size_t open_start = 0;
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    const std::size_t lf = text.find('\n', line_start);
    const std::size_t line_end = lf == npos ? text.size() : lf + 1;
    const std::string_view marker = fence_marker(text.substr(line_start, line_end - line_start));
    if (!marker.empty()) {
      if (open_marker.empty()) {
        open_marker = marker;
        open_start = line_start;
      } else if (marker == open_marker) {
        masks.emplace_back(open_start, line_end);
        open_marker = {};
      }
    }
    line_start = line_end;
  }
  if (!open_marker.empty()) masks.emplace_back(open_start, text.size());
}

// Inline code: a run of n backticks up to the next n backticks, which may sit in a longer run.
void mask_inline_code(std::string_view text, std::vector<MaskedRange>& masks) {
  std::size_t pos = text.find('`');
  while (pos != npos) {
    std::size_t run_end = pos;
    while (run_end < text.size() && text[run_end] == '`') ++run_end;
    // In "`a``" the opening run is 0 to 1, the match is at 2 and the range is (0, 3); the backtick
    // at 3 then starts a run of its own.
    const std::size_t close = text.find(text.substr(pos, run_end - pos), run_end);
    // Without a match only the run itself is skipped, so the words after it are still judged and
    // later runs can pair up.
    std::size_t resume = run_end;
    if (close != npos) {
      resume = close + (run_end - pos);
      masks.emplace_back(pos, resume);
    }
    pos = text.find('`', resume);
  }
}

// "<" followed by "/" or an ASCII letter, up to the next ">" anywhere after it.
void mask_html_tags(std::string_view text, std::vector<MaskedRange>& masks) {
  std::size_t close = 0;  // the first ">" at or after the last search start; found once per ">"
  bool close_known = false;
  for (std::size_t lt = text.find('<'); lt != npos; lt = text.find('<', lt + 1)) {
    if (lt + 1 >= text.size() || !(text[lt + 1] == '/' || is_ascii_letter(text[lt + 1]))) continue;
    // Reusing `close` spares a new search for each "<" before the same ">". In "<b><i>" the first
    // tag finds 2; for the second, at 3, that lies behind, so a search from 4 finds 5.
    if (!close_known || (close != npos && close < lt + 1)) {
      close = text.find('>', lt + 1);
      close_known = true;
    }
    // When no ">" follows here, none follows a later "<" either.
    if (close == npos) break;
    masks.emplace_back(lt, close + 1);
  }
}

// The note syntax's chips: a sigil, lower-case ASCII letters and "[" up to an unescaped "]".
void mask_chips(std::string_view text, std::vector<MaskedRange>& masks) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c != '!' && c != '#' && c != '+' && c != '=' && c != '@') {
      ++pos;
      continue;
    }
    if (pos + 1 == text.size()) break;
    std::size_t name_end = pos + 1;
    while (name_end < text.size() && text[name_end] >= 'a' && text[name_end] <= 'z') ++name_end;
    if (name_end == pos + 1 || name_end >= text.size() || text[name_end] != '[') {
      ++pos;
      continue;
    }
    // A backslash skips the byte after it too: in "#tag[a\]b]" the scan goes 5, 6, 8, 9, so the
    // "]" at 7 is passed over and the range is (0, 10).
    std::size_t end = name_end + 1;
    while (end < text.size() && text[end] != ']') end += text[end] == '\\' ? 2 : 1;
    // A backslash as the last byte moves `end` one past the text, so it is cut back here; an
    // unclosed chip masks the rest of the text.
    end = end < text.size() ? end + 1 : text.size();
    masks.emplace_back(pos, end);
    pos = end;
  }
}

// Sorted and merged, so that each word needs one look at the ranges around it. A word overlaps
// the union exactly when it overlaps one of the ranges, since none is empty.
std::vector<MaskedRange> merged(std::vector<MaskedRange> masks) {
  std::ranges::sort(masks);
  std::vector<MaskedRange> out;
  for (const MaskedRange& range : masks) {
    // Touching ranges join as well: (0, 5), (3, 8) and (8, 9) become (0, 9). Taking the larger end
    // keeps a short range inside a long one from cutting it.
    if (!out.empty() && range.first <= out.back().second) {
      out.back().second = std::max(out.back().second, range.second);
    } else {
      out.push_back(range);
    }
  }
  return out;
}

struct WordShape {
  std::size_t letters = 0;
  bool numeric_or_underscore = false;
  bool all_letters_capital = true;
  bool capital_after_first_letter = false;

  void take(char32_t c) {
    // Tested before `letters` goes up, so the first letter's own capital does not count: "Hello"
    // passes, "eMail" does not.
    if (letters > 0 && is_capital(c)) capital_after_first_letter = true;
    if (is_alphabetic(c)) {
      ++letters;
      // Letters of scripts without case are not capitals, so they clear the flag and their words
      // can be judged.
      if (!is_capital(c)) all_letters_capital = false;
    }
    if (c == U'_' || is_numeric(c)) numeric_or_underscore = true;
  }
  bool judged() const {
    return letters >= 2 && !numeric_or_underscore && !all_letters_capital && !capital_after_first_letter;
  }
};

}  // namespace

// `open` must not be empty, since the loop ends only when it is no longer found. In "a {{x}} b"
// the opener is at 2, the closer at 5 and the range is (2, 7). The closer is sought after the
// whole opener, so the two cannot share bytes.
std::vector<MaskedRange> mask_delimited(std::string_view text, std::string_view open, std::string_view close) {
  std::vector<MaskedRange> ranges;
  std::size_t search = 0;
  for (;;) {
    const std::size_t start = text.find(open, search);
    if (start == npos) return ranges;
    const std::size_t found = text.find(close, start + open.size());
    const std::size_t end = found == npos ? text.size() : found + close.size();
    ranges.emplace_back(start, end);
    search = end;
  }
}

std::vector<SpellToken> spell_tokenize(std::string_view text, bool markdown) {
  std::vector<MaskedRange> masks;
  mask_addresses(text, masks);
  std::ranges::copy(mask_delimited(text, "{{", "}}"), std::back_inserter(masks));
  if (markdown) {
    mask_fences(text, masks);
    mask_inline_code(text, masks);
    // Starting at "](" leaves the link's label outside the mask, so its words are still judged.
    std::ranges::copy(mask_delimited(text, "](", ")"), std::back_inserter(masks));
    mask_html_tags(text, masks);
    mask_chips(text, masks);
  }
  const std::vector<MaskedRange> ranges = merged(std::move(masks));
  auto next_range = ranges.begin();

  // Words come in text order, so the UTF-16 offset is counted along the walk.
  std::vector<SpellToken> tokens;
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    // The offsets part ways after non-ASCII text: with an emoji above U+FFFF and a space before
    // it, "cat" starts at byte 5 but at unit 3.
    const std::size_t start_units = units;
    const char32_t first = next_scalar(text, pos);
    units += utf16_units(first);
    if (!is_word_char(first)) continue;
    WordShape shape;
    shape.take(first);
    while (pos < text.size()) {
      std::size_t after = pos;
      const char32_t c = next_scalar(text, after);
      if (is_word_char(c)) {
        shape.take(c);
        units += utf16_units(c);
        pos = after;
        continue;
      }
      // An apostrophe joins only when a letter follows at once: "don't" stays whole, "dogs'" gives
      // "dogs". On a break `pos` has not moved, so the outer loop reads this character again and
      // counts its units there.
      if (!is_apostrophe(c) || after >= text.size()) break;
      std::size_t after_letter = after;
      const char32_t letter = next_scalar(text, after_letter);
      if (!is_alphabetic(letter)) break;
      shape.take(letter);
      units += utf16_units(c) + utf16_units(letter);
      pos = after_letter;
    }
    while (next_range != ranges.end() && next_range->second <= start) ++next_range;
    // The cursor now stands at the first range that ends after the word's start. A word from 10 to
    // 15 is masked by (12, 13) but not by (15, 20). The cursor need not go back, as words and
    // ranges both ascend.
    const bool masked = next_range != ranges.end() && next_range->first < pos;
    if (!masked && shape.judged()) tokens.push_back({text.substr(start, pos - start), start_units, units});
  }
  return tokens;
}

}  // namespace tsl::spelling
