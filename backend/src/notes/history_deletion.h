#pragma once
// Removing snapshots for good: one, a chosen list, or a whole history. Each removed snapshot
// leaves a sync tombstone in the same transaction, and each deletion ends with the sweep of the
// blobs that nothing links any more. Ids that name items of another kind are treated as ids
// that name nothing, so a stale id cannot remove a note without its deletion snapshot.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::notes {

// Answers how many snapshots went; repeated ids count once and any malformed id fails the whole
// call before anything is removed. An empty list answers 0 without looking for a vault.
Result<std::int64_t> delete_history_snapshots(AppState& state, std::span<const std::string> snapshot_ids);
// "Snapshot not found" when no snapshot has the id.
Result<void> delete_note_snapshot(AppState& state, std::string_view snapshot_id);
// Every snapshot of the history, whatever its kind; the note itself, if any, stays.
Result<void> delete_all_note_snapshots(AppState& state, std::string_view history_id);
// Sweeps the orphaned blobs of the whole vault; answers how many went.
Result<std::int64_t> gc_note_blobs(AppState& state);

}  // namespace tsl::notes
