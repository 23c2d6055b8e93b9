#include "export/export_spaces.h"

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/unicode.h"

namespace tsl::export_ {
namespace {

// A code block's line is written as it stands; prose lines are collapsed around their code spans.
enum class LineKind { Blank, Prose, Code };

struct Line {
  std::size_t start;  // offsets into the text
  std::size_t end;    // before the line feed
  LineKind kind = LineKind::Prose;
};

// Byte ranges [start, end) of the text that must stay as they are.
struct Kept {
  std::size_t start;
  std::size_t end;
};

struct Fence {
  char mark;  // '`' or '~'
  std::size_t length;
};

constexpr std::size_t kCodeIndent = 4;

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(Line{start, end == std::string_view::npos ? text.size() : end});
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

bool is_blank(std::string_view line) { return trim_white_space(line).empty(); }

// The columns of leading spaces and tabs, tabs stopping at multiples of four.
std::size_t indent_columns(std::string_view line) {
  std::size_t columns = 0;
  for (char c : line) {
    if (c == ' ') {
      ++columns;
    } else if (c == '\t') {
      columns += kCodeIndent - columns % kCodeIndent;
    } else {
      break;
    }
  }
  return columns;
}

std::string_view skip_blanks(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// The line without the block quote marks and the list marker that may stand before a fence. Any
// indentation is passed over: a fence inside a nested list item stands deeper than the three
// spaces of a top-level fence, and reading too many fences only leaves more text as written.
std::string_view without_containers(std::string_view line) {
  line = skip_blanks(line);
  while (line.starts_with('>')) line = skip_blanks(line.substr(1));
  if (line.size() >= 2 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && (line[1] == ' ' || line[1] == '\t')) {
    return skip_blanks(line.substr(2));
  }
  std::size_t digits = 0;
  while (digits < line.size() && digits < 9 && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits > 0 && digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')') &&
      (line[digits + 1] == ' ' || line[digits + 1] == '\t')) {
    return skip_blanks(line.substr(digits + 2));
  }
  return line;
}

std::size_t run_length(std::string_view text, std::size_t at, char c) {
  std::size_t end = at;
  while (end < text.size() && text[end] == c) ++end;
  return end - at;
}

std::optional<Fence> fence_opening(std::string_view line) {
  line = without_containers(line);
  if (line.empty() || (line.front() != '`' && line.front() != '~')) return std::nullopt;
  const Fence fence{line.front(), run_length(line, 0, line.front())};
  if (fence.length < 3) return std::nullopt;
  // A backtick in the info string makes the line an inline code span instead.
  if (fence.mark == '`' && line.find('`', fence.length) != std::string_view::npos) return std::nullopt;
  return fence;
}

bool closes_fence(std::string_view line, const Fence& fence) {
  line = skip_blanks(line);
  while (line.starts_with('>')) line = skip_blanks(line.substr(1));
  const std::size_t length = run_length(line, 0, fence.mark);
  return length >= fence.length && is_blank(line.substr(length));
}

bool is_atx_heading(std::string_view line) {
  if (indent_columns(line) >= kCodeIndent) return false;
  line = skip_blanks(line);
  const std::size_t hashes = run_length(line, 0, '#');
  return hashes >= 1 && hashes <= 6 && (hashes == line.size() || line[hashes] == ' ' || line[hashes] == '\t');
}

// Fenced blocks, fence lines included, and indented blocks, which cannot interrupt a paragraph.
void classify(std::string_view text, std::vector<Line>& lines) {
  std::optional<Fence> open;
  bool paragraph_before = false;  // whether an indented line here would continue a paragraph
  for (Line& line : lines) {
    const std::string_view content = text.substr(line.start, line.end - line.start);
    if (open) {
      line.kind = LineKind::Code;
      if (closes_fence(content, *open)) open.reset();
      paragraph_before = false;
    } else if (auto fence = fence_opening(content)) {
      line.kind = LineKind::Code;
      open = fence;
      paragraph_before = false;
    } else if (is_blank(content)) {
      line.kind = LineKind::Blank;
      paragraph_before = false;
    } else if (!paragraph_before && indent_columns(content) >= kCodeIndent) {
      line.kind = LineKind::Code;
    } else {
      line.kind = LineKind::Prose;
      paragraph_before = !is_atx_heading(content);
    }
  }
}

bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// The code spans of one run of prose lines, which may reach over line ends: a run of backticks
// opens one, and the next run of the same length closes it; an opener without a closer is text.
void find_code_spans(std::string_view text, std::size_t start, std::size_t end, std::vector<Kept>& spans) {
  // From where on no run of that length remains: an opener past it needs no search.
  std::unordered_map<std::size_t, std::size_t> no_closer_from;
  std::size_t at = start;
  while (at < end) {
    if (text[at] == '\\' && at + 1 < end && is_ascii_punctuation(text[at + 1])) {
      at += 2;
      continue;
    }
    if (text[at] != '`') {
      ++at;
      continue;
    }
    const std::size_t length = std::min(run_length(text, at, '`'), end - at);
    std::optional<std::size_t> closer;
    auto known = no_closer_from.find(length);
    if (known == no_closer_from.end() || at < known->second) {
      for (std::size_t probe = at + length; probe < end;) {
        if (text[probe] != '`') {
          ++probe;
          continue;
        }
        const std::size_t run = std::min(run_length(text, probe, '`'), end - probe);
        if (run == length) {
          closer = probe;
          break;
        }
        probe += run;
      }
      if (!closer) no_closer_from[length] = at;
    }
    if (closer) {
      spans.push_back(Kept{at, *closer + length});
      at = *closer + length;
    } else {
      at += length;
    }
  }
}

bool kept(std::size_t at, const std::vector<Kept>& spans, std::size_t& next_span) {
  while (next_span < spans.size() && spans[next_span].end <= at) ++next_span;
  return next_span < spans.size() && spans[next_span].start <= at;
}

// One prose line: leading white space as it is; outside code spans a space after a space goes,
// and white space at the end goes, unless the line ends in a hard break's spaces.
void collapse_line(std::string_view text, const Line& line, bool hard_break_possible, const std::vector<Kept>& spans,
                   std::size_t& next_span, std::string& out) {
  std::string_view content = text.substr(line.start, line.end - line.start);
  const std::size_t indent = content.size() - trim_white_space_start(content).size();
  out += content.substr(0, indent);
  std::size_t kept_end = out.size();  // nothing before it may be trimmed
  bool after_space = false;
  for (std::size_t i = indent; i < content.size(); ++i) {
    const char c = content[i];
    if (kept(line.start + i, spans, next_span)) {
      out += c;
      kept_end = out.size();
      after_space = false;
      continue;
    }
    if (c == ' ' && after_space) continue;
    out += c;
    after_space = c == ' ';
  }
  const std::size_t trimmed = kept_end + trim_white_space_end(std::string_view(out).substr(kept_end)).size();
  // A hard break is two or more spaces before the line end (a carriage return aside), outside
  // any code span, on a line that the paragraph's next line follows.
  const std::string_view ending = content.ends_with('\r') ? content.substr(0, content.size() - 1) : content;
  const std::size_t break_spaces = ending.size() - (ending.find_last_not_of(' ') + 1);
  const bool hard_break = hard_break_possible && break_spaces >= 2 && trimmed < out.size();
  out.resize(trimmed);
  if (hard_break) out.append(break_spaces, ' ');
}

}  // namespace

std::string collapse_text_spaces(std::string_view text) {
  std::vector<Line> lines = split_lines(text);
  classify(text, lines);
  std::vector<Kept> spans;
  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i].kind != LineKind::Prose) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last + 1 < lines.size() && lines[last + 1].kind == LineKind::Prose) ++last;
    find_code_spans(text, lines[i].start, lines[last].end, spans);
    i = last + 1;
  }

  std::string out;
  out.reserve(text.size());
  std::size_t next_span = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    const Line& line = lines[i];
    const std::string_view content = text.substr(line.start, line.end - line.start);
    switch (line.kind) {
      case LineKind::Code:
        out += content;
        break;
      case LineKind::Blank:
        break;
      case LineKind::Prose: {
        const bool continues = i + 1 < lines.size() && lines[i + 1].kind == LineKind::Prose;
        collapse_line(text, line, continues, spans, next_span, out);
        break;
      }
    }
  }
  return out;
}

}  // namespace tsl::export_
