#pragma once
// The three-way merge of one text field of a note (its title or its Markdown text) against the
// version both devices last agreed on. Every decision depends only on the three texts, and
// swapping ours and theirs never changes a merged text, so two devices that merge the same pair
// from opposite ends reach the same result without asking each other.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "base/secure.h"

namespace tsl::sync {

enum class MergeKind {
  Same,        // both versions are equal
  TakeTheirs,  // only the other device changed the field
  KeepOurs,    // only this device changed it
  Merged,      // both changed it and the changes combine into `text`
  Conflict,    // the versions differ and do not combine (no base, or overlapping changes)
};

struct MergeOutcome {
  MergeKind kind = MergeKind::Same;
  SecureString text;  // the combined text of Merged; empty otherwise
};

// Ours is this device's current value, theirs the received one, base the sender's merge base
// (none when there is none). Never fails.
MergeOutcome merge3(std::string_view ours, std::string_view theirs, std::optional<std::string_view> base);

// The field's new value: ours for Same and KeepOurs, theirs for TakeTheirs, the combined text for
// Merged, none for Conflict. The view points into one of the arguments.
std::optional<std::string_view> resolved_text(std::string_view ours, std::string_view theirs,
                                              const MergeOutcome& outcome);

// The line-wise merge: two diffs against the base walked side by side. Changes of one side, and
// identical changes of both, are taken; changes of the two sides that overlap or touch (two
// insertions at one place among them) are a conflict, answered as none.
std::optional<SecureString> three_way_merge(std::span<const std::string_view> base,
                                            std::span<const std::string_view> ours,
                                            std::span<const std::string_view> theirs);

// When both sides only inserted whole lines at base line `k`, each block ending with a line feed:
// the base with both blocks there, the bytewise smaller block first. None otherwise.
std::optional<SecureString> merge_parallel_insertions(std::span<const std::string_view> base,
                                                      std::span<const std::string_view> ours,
                                                      std::span<const std::string_view> theirs,
                                                      std::size_t k);

}  // namespace tsl::sync
