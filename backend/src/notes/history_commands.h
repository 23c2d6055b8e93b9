#pragma once
// The records of note histories as the page receives them, and the command bodies that take and
// label snapshots and list histories; each holds the "vault" lock while it runs. History ids are
// used exactly as received.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "state/app_state.h"
#include "vault/item_records.h"

namespace tsl::json {
class Record;
}

namespace tsl::notes {

struct Snapshot {
  std::string id;
  std::string history_id;
  std::string note_id;  // the history id again
  std::string created_at;
  std::optional<std::string> label;
  vault::SnapshotKind kind = vault::SnapshotKind::Manual;
  std::string title;
  std::string content;
  std::optional<std::string> parent_id;
  std::string parent_breadcrumb;

  bool operator==(const Snapshot&) const = default;
};
const json::Record& json_record(const Snapshot*);

struct HistoryCounts {
  std::string history_id;
  std::int64_t count = 0;
  std::int64_t logical_bytes = 0;

  bool operator==(const HistoryCounts&) const = default;
};
const json::Record& json_record(const HistoryCounts*);

// A history whose note is gone, told by its newest deletion snapshot.
struct DeletedHistory {
  std::string history_id;
  std::string title;
  std::string parent_breadcrumb;
  std::string deleted_at;
  std::int64_t snapshot_count = 0;

  bool operator==(const DeletedHistory&) const = default;
};
const json::Record& json_record(const DeletedHistory*);

// A manual snapshot of the note; answers the snapshot's id in hex.
Result<std::string> create_note_snapshot(AppState& state, std::string_view note_id);
// Trimmed of white space (the label is valid UTF-8, as every JSON text is); none, or nothing
// left, removes the label. Its length is checked before the id.
Result<void> set_note_snapshot_label(AppState& state, std::string_view snapshot_id,
                                     std::optional<std::string_view> label);
// Newest first, with their texts.
Result<std::vector<Snapshot>> get_note_snapshots(AppState& state, std::string_view history_id);
Result<std::optional<std::string>> get_latest_snapshot_created_at(AppState& state, std::string_view history_id);
// Most recently deleted first.
Result<std::vector<DeletedHistory>> get_deleted_note_histories(AppState& state);
// Every history, live or deleted, by history id.
Result<std::vector<HistoryCounts>> history_snapshot_counts(AppState& state);
// The existing notes that have a conflict snapshot, sorted, each once.
Result<std::vector<std::string>> notes_with_conflicts(AppState& state);

}  // namespace tsl::notes
