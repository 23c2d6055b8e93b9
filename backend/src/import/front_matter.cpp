/*
 * Separates a note's leading "---" block from its body and reads the block into keys with values.
 * split_front_matter gathers the block's lines as views into the caller's text, and parse_lines
 * goes through them once, handing block scalars to read_block_scalar and other values to
 * unquote_front_matter_value. The entries own copies of their text, so they outlive the views.
 * front_matter_lookup and front_matter_tags then query the finished entries.
 */
#include "import/front_matter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>

#include "base/hex.h"
#include "base/unicode.h"

namespace tsl::import_ {
namespace {

// The whole value has to equal one of these; its first character then decides between folding
// (">") and keeping line feeds ("|").
constexpr std::array<std::string_view, 4> kBlockScalars = {">", ">-", "|", "|-"};

// The line without its trailing CR and LF characters, and nothing else.
std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// A tab counts as one character, just like a space.
std::size_t leading_indent(std::string_view line) {
  std::size_t indent = 0;
  while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
  return indent;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

// The lines after a block scalar's indicator that belong to it: every following non-blank line
// indented deeper than the key's line. Folded lines join with a space, literal ones with a LF.
std::size_t read_block_scalar(const std::vector<std::string_view>& lines, std::size_t key_line, bool folded,
                              FrontMatterEntry& entry) {
  const std::size_t key_indent = leading_indent(lines[key_line]);
  std::size_t block_indent = 0;
  std::string text;
  std::size_t next = key_line + 1;
  for (; next < lines.size(); ++next) {
    const std::string_view line = lines[next];
    // A blank line ends the block as well, so text after an empty line inside a scalar is not
    // joined to it.
    if (is_blank(line) || leading_indent(line) <= key_indent) break;
    // The first line sets the indent cut from all lines: after a first line indented by 2, one
    // indented by 4 keeps two spaces.
    if (next == key_line + 1) {
      block_indent = leading_indent(line);
    } else {
      text += folded ? ' ' : '\n';
    }
    // The smaller indent is taken so that a line less indented than the first loses white space
    // only, no text.
    text += trim_white_space_end(line.substr(std::min(block_indent, leading_indent(line))));
  }
  if (next > key_line + 1) entry.values.push_back(std::move(text));
  // This is the last line used, or the key's own line when the block is empty, because the
  // caller's loop still adds one.
  return next - 1;
}

FrontMatter parse_lines(const std::vector<std::string_view>& lines) {
  FrontMatter front_matter;
  // The entry whose empty value opened a list; it stays open across ignored lines. (A plain index:
  // GCC 12 warns falsely of an optional one as uninitialised at -O3.)
  constexpr std::size_t kNoList = std::numeric_limits<std::size_t>::max();
  std::size_t open_list = kNoList;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (is_blank(line)) continue;
    const std::string_view trimmed = trim_white_space(line);
    if (trimmed.starts_with('#')) continue;
    const bool indented = line.front() == ' ' || line.front() == '\t';
    // This comes before the search for a colon, so under an open list "- a: b" is the value "a: b"
    // and not a key.
    if (open_list != kNoList && trimmed.starts_with("- ")) {
      front_matter.entries[open_list].values.push_back(unquote_front_matter_value(trimmed.substr(2)));
      continue;
    }
    const std::size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = trim_white_space(trimmed.substr(0, colon));
    // An indented line whose would-be key contains a space is taken for running text and ignored.
    if (key.empty() || (indented && key.find(' ') != std::string_view::npos)) continue;
    const std::string_view after = trimmed.substr(colon + 1);
    if (!after.empty() && after.front() != ' ') continue;
    const std::string_view value = trim_white_space(after);
    FrontMatterEntry entry{std::string(key), {}};
    // Only a line accepted as a key closes the list; the lines skipped above leave it open.
    open_list = kNoList;
    if (value.empty()) {
      // This is the position the entry gets when it is pushed at the end of this round. An index
      // stays valid when the vector grows, which a pointer would not.
      open_list = front_matter.entries.size();
    } else if (std::ranges::find(kBlockScalars, value) != kBlockScalars.end()) {
      i = read_block_scalar(lines, i, value.front() == '>', entry);
    } else if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
      // Empty elements are dropped: "[a, , b]" gives "a" and "b", and "[]" leaves the key without
      // values.
      std::string_view inner = value.substr(1, value.size() - 2);
      for (;;) {
        const std::size_t comma = inner.find(',');
        std::string element = unquote_front_matter_value(inner.substr(0, comma));
        if (!element.empty()) entry.values.push_back(std::move(element));
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
      }
    } else {
      entry.values.push_back(unquote_front_matter_value(value));
    }
    front_matter.entries.push_back(std::move(entry));
  }
  return front_matter;
}

struct Escape {
  char32_t character;
  std::size_t length;  // after the backslash
};

// \", \\, \n, \r, \t and \xNN (the character U+00NN), at the start of `rest`.
std::optional<Escape> double_quoted_escape(std::string_view rest) {
  if (rest.empty()) return std::nullopt;
  switch (rest.front()) {
    case '"': return Escape{'"', 1};
    case '\\': return Escape{'\\', 1};
    case 'n': return Escape{'\n', 1};
    case 'r': return Escape{'\r', 1};
    case 't': return Escape{'\t', 1};
    case 'x': {
      unsigned value = 0;
      // The "x" and two hex digits are needed: "x41" gives 4 * 16 + 1 = 65, the letter "A", with
      // length 3.
      if (rest.size() < 3) return std::nullopt;
      for (char c : rest.substr(1, 2)) {
        const int digit = hex_digit_value(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
      }
      return Escape{static_cast<char32_t>(value), 3};
    }
    default: return std::nullopt;
  }
}

}  // namespace

SplitNote split_front_matter(std::string_view text) {
  const std::size_t first_end = text.find('\n');
  // The opening line may have trailing white space, while the closing line must match exactly. A
  // text without any line feed has no block.
  if (first_end == std::string_view::npos || trim_white_space_end(text.substr(0, first_end)) != "---") {
    return SplitNote{std::nullopt, std::string(text)};
  }
  std::vector<std::string_view> lines;
  std::size_t pos = first_end + 1;
  for (;;) {
    const std::size_t end = text.find('\n', pos);
    const std::string_view line = without_line_end(text.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (line == "---" || line == "...") {
      std::string_view body = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      // For "---\ntitle: A\n---\n\nText" the body is "Text"; further empty lines would stay.
      if (body.starts_with('\n')) body.remove_prefix(1);
      return SplitNote{parse_lines(lines), std::string(body)};
    }
    // The block was never closed, so the whole text, its "---" line included, stays the body and
    // nothing is lost.
    if (end == std::string_view::npos) return SplitNote{std::nullopt, std::string(text)};
    lines.push_back(line);
    pos = end + 1;
  }
}

// The pointer leads into `front_matter` and is valid only while that object lives unchanged.
const std::vector<std::string>* front_matter_lookup(const FrontMatter& front_matter, std::string_view name) {
  for (const FrontMatterEntry& entry : front_matter.entries) {
    if (ascii_equal_ignoring_case(entry.key, name)) return &entry.values;
  }
  return nullptr;
}

std::vector<std::string> front_matter_tags(const FrontMatter& front_matter) {
  std::vector<std::string> tags;
  for (std::string_view key : {"tags", "tag"}) {
    const std::vector<std::string>* values = front_matter_lookup(front_matter, key);
    if (values == nullptr) continue;
    for (std::string_view value : *values) {
      // `value` is a view, so shortening it leaves the entry untouched. "#a, b" gives "a" and "b".
      for (;;) {
        const std::size_t comma = value.find(',');
        std::string_view element = trim_white_space(value.substr(0, comma));
        while (element.starts_with('#')) element.remove_prefix(1);
        // Trimmed again for a space after the "#", as in "# a". The comparison that follows
        // respects letter case, so "A" and "a" are two tags.
        element = trim_white_space(element);
        if (!element.empty() && std::ranges::find(tags, element) == tags.end()) tags.emplace_back(element);
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
      }
    }
  }
  return tags;
}

std::string unquote_front_matter_value(std::string_view text) {
  text = trim_white_space(text);
  // A single quote character would otherwise count as both the opening and the closing one.
  if (text.size() < 2) return std::string(text);
  const char quote = text.front();
  if ((quote != '\'' && quote != '"') || text.back() != quote) return std::string(text);
  const std::string_view inner = text.substr(1, text.size() - 2);
  std::string unquoted;
  unquoted.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char next = i + 1 < inner.size() ? inner[i + 1] : '\0';
    if (quote == '\'') {
      unquoted += inner[i];
      // Skips the second quote of a pair: 'it''s' gives it's.
      if (inner[i] == '\'' && next == '\'') ++i;
    } else if (inner[i] != '\\') {
      unquoted += inner[i];
    } else if (auto escaped = double_quoted_escape(inner.substr(i + 1))) {
      // The escapes the Markdown export writes, so that its titles come back as they were.
      append_utf8(escaped->character, unquoted);
      // `i` stands on the backslash, so this moves it to the escape's last character and the loop
      // steps past it.
      i += escaped->length;
    } else {
      // An unknown or cut-off escape keeps its backslash, so "C:\dir" stays as written.
      unquoted += inner[i];
    }
  }
  return unquoted;
}

}  // namespace tsl::import_
