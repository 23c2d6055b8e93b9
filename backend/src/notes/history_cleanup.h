#pragma once
// The history clean-up's preview: which snapshots a clean-up with the user's choices would
// remove and how much space that frees, worked out from metadata alone. Conflict snapshots and
// the newest deletion snapshot of every deleted history (what brings the note back) are never
// chosen.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "state/app_state.h"
#include "vault/vault.h"

namespace tsl::json {
class Record;
}

namespace tsl::notes {

// Compact JSON in this member order; the totals count every snapshot of the vault.
struct HistoryCleanupPreview {
  std::int64_t total_snapshot_count = 0;
  std::int64_t total_logical_bytes = 0;
  std::int64_t delete_snapshot_count = 0;
  std::int64_t delete_logical_bytes = 0;
  std::vector<std::string> snapshot_ids;  // oldest first

  bool operator==(const HistoryCleanupPreview&) const = default;
};
const json::Record& json_record(const HistoryCleanupPreview*);

// Snapshots created strictly before the cutoff (none: any age) in the live histories named in
// `history_ids` and, with `include_deleted`, in every deleted history. Changes nothing.
// "Invalid history cleanup cutoff" when the cutoff is not a YYYY-MM-DD[T ]HH:MM:SS time.
Result<HistoryCleanupPreview> select_history_cleanup(vault::Vault& vault, std::optional<std::string_view> cutoff,
                                                     const std::unordered_set<std::string>& history_ids,
                                                     bool include_deleted);

// The command body: select_history_cleanup under the "vault" lock; repeated history ids count
// once, and the cutoff is looked at only once a vault is there.
Result<HistoryCleanupPreview> preview_history_cleanup(AppState& state, std::optional<std::string_view> cutoff_before,
                                                      std::span<const std::string> history_ids,
                                                      bool include_deleted);

}  // namespace tsl::notes
