#include "sync/exchange/merge.h"

#include <algorithm>
#include <string>

#include "base/orders.h"
#include "sync/exchange/diff.h"

namespace tsl::sync {
namespace {

using Lines = std::span<const std::string_view>;

// The lines `side` inserted at base line k, when it is the base with only those inserted there.
std::optional<Lines> inserted_at(Lines base, Lines side, std::size_t k) {
  if (side.size() < base.size() || k > base.size()) return std::nullopt;
  const std::size_t added = side.size() - base.size();
  if (!std::ranges::equal(side.first(k), base.first(k))) return std::nullopt;
  if (!std::ranges::equal(side.subspan(k + added), base.subspan(k))) return std::nullopt;
  return side.subspan(k, added);
}

// A block that can stand beside another: at least one line, the last ending with a line feed.
bool whole_block(Lines block) { return !block.empty() && block.back().ends_with('\n'); }

std::string joined(Lines lines) {
  std::string text;
  append_lines(lines, text);
  return text;
}

// The positions k at which `side` can be the base with lines inserted at k: from the base lines
// it keeps as a suffix to those it keeps as a prefix. Positions outside the range of either side
// cannot fit, so the insertion test runs only inside both, which keeps it linear in the lines.
struct Positions {
  std::size_t first = 1;
  std::size_t last = 0;  // empty when first > last
};

Positions insertion_positions(Lines base, Lines side) {
  if (side.size() <= base.size()) return {};
  std::size_t prefix = 0;
  while (prefix < base.size() && side[prefix] == base[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < base.size() && side[side.size() - 1 - suffix] == base[base.size() - 1 - suffix]) ++suffix;
  return {base.size() - suffix, prefix};
}

}  // namespace

std::optional<SecureString> merge_parallel_insertions(Lines base, Lines ours, Lines theirs, std::size_t k) {
  const auto ours_block = inserted_at(base, ours, k);
  const auto theirs_block = inserted_at(base, theirs, k);
  if (!ours_block || !theirs_block || !whole_block(*ours_block) || !whole_block(*theirs_block)) {
    return std::nullopt;
  }
  std::string first = joined(*ours_block);
  std::string second = joined(*theirs_block);
  if (text_order(first, second) > 0) std::swap(first, second);
  std::string text;
  append_lines(base.first(k), text);
  text += first;
  text += second;
  append_lines(base.subspan(k), text);
  SecureString merged(text);
  wipe(first);
  wipe(second);
  wipe(text);
  return merged;
}

MergeOutcome merge3(std::string_view ours, std::string_view theirs, std::optional<std::string_view> base) {
  if (ours == theirs) return {MergeKind::Same, {}};
  if (!base) return {MergeKind::Conflict, {}};
  if (*base == ours) return {MergeKind::TakeTheirs, {}};
  if (*base == theirs) return {MergeKind::KeepOurs, {}};

  const auto base_lines = split_lines(*base);
  const auto our_lines = split_lines(ours);
  const auto their_lines = split_lines(theirs);
  if (auto merged = three_way_merge(base_lines, our_lines, their_lines)) {
    return {MergeKind::Merged, std::move(*merged)};
  }
  const Positions in_ours = insertion_positions(base_lines, our_lines);
  const Positions in_theirs = insertion_positions(base_lines, their_lines);
  const std::size_t last = std::min(in_ours.last, in_theirs.last);
  for (std::size_t k = std::max(in_ours.first, in_theirs.first); k <= last; ++k) {
    if (auto merged = merge_parallel_insertions(base_lines, our_lines, their_lines, k)) {
      return {MergeKind::Merged, std::move(*merged)};
    }
  }
  return {MergeKind::Conflict, {}};
}

std::optional<std::string_view> resolved_text(std::string_view ours, std::string_view theirs,
                                              const MergeOutcome& outcome) {
  switch (outcome.kind) {
    case MergeKind::Same:
    case MergeKind::KeepOurs:
      return ours;
    case MergeKind::TakeTheirs:
      return theirs;
    case MergeKind::Merged:
      return outcome.text.view();
    case MergeKind::Conflict:
      break;
  }
  return std::nullopt;
}

}  // namespace tsl::sync
