#pragma once
// Texts as lines and the shortest line diff between two of them (Myers' O(ND) algorithm in linear
// space). The three-way merge of note texts is built on it; nothing here allocates per line
// beyond one number for each.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::sync {

// The lines of a text, each cut after its line feed and keeping it; the last has none when the
// text does not end with one. An empty text has no lines. The views point into `text`.
std::vector<std::string_view> split_lines(std::string_view text);

// Appends the lines with nothing between them.
void append_lines(std::span<const std::string_view> lines, std::string& out);

// One changed run: the base lines [base_begin, base_end) became the side lines
// [side_begin, side_end). Either range may be empty, not both.
struct Hunk {
  std::size_t base_begin = 0;
  std::size_t base_end = 0;
  std::size_t side_begin = 0;
  std::size_t side_end = 0;

  bool operator==(const Hunk&) const = default;
};

// The hunks of a shortest edit script from `base` to `side`, in order, each pair separated by at
// least one unchanged line. Lines compare bytewise, line feeds included. The common prefix is
// matched first, so a repeated line that was added counts as added after its twin.
std::vector<Hunk> diff_lines(std::span<const std::string_view> base,
                             std::span<const std::string_view> side);

}  // namespace tsl::sync
