// Snapshots and histories. History ids are passed on as received: the bodies match them byte for
// byte, so a malformed one selects nothing rather than failing.
#include "notes/rows.h"

#include <optional>
#include <string>
#include <vector>

#include "notes/history_cleanup.h"
#include "notes/history_commands.h"
#include "notes/history_deletion.h"
#include "notes/tree_operations.h"
#include "state/vault_gate.h"

namespace tsl::notes {

// Appends one row per history command: the command name, a function that calls its body, and a
// descriptor for each argument. The descriptors follow the order of the function's parameters
// after the state, and their texts are the argument names, so changing a parameter means changing
// its descriptor too. Rows are added in alphabetical order of command name.
void add_history_rows(std::vector<dispatch::Command>& table) {
  using dispatch::CheckedId;
  using dispatch::sync_row;
  using dispatch::arg::Id;
  using dispatch::arg::Optional;
  using dispatch::arg::Required;
  using Text = Required<std::string>;
  using Texts = Required<std::vector<std::string>>;

  table.push_back(sync_row(
      "create_note_snapshot", [](AppState& state, std::string note) { return create_note_snapshot(state, note); },
      Text{"noteId"}));
  table.push_back(sync_row(
      "delete_all_note_snapshots",
      [](AppState& state, std::string history) { return delete_all_note_snapshots(state, history); },
      Text{"historyId"}));
  // The vector belongs to the function's parameter, and the body sees it as a span that is valid
  // only during the call.
  table.push_back(sync_row(
      "delete_history_snapshots",
      [](AppState& state, std::vector<std::string> snapshots) { return delete_history_snapshots(state, snapshots); },
      Texts{"snapshotIds"}));
  table.push_back(sync_row(
      "delete_note_snapshot",
      [](AppState& state, std::string snapshot) { return delete_note_snapshot(state, snapshot); }, Text{"snapshotId"}));
  // The history id is required but the sweep covers the whole vault.
  table.push_back(sync_row(
      "gc_note_blobs", [](AppState& state, std::string) { return gc_note_blobs(state); }, Text{"historyId"}));
  // Commands without arguments carry no descriptors; their functions take only the state.
  table.push_back(
      sync_row("get_deleted_note_histories", [](AppState& state) { return get_deleted_note_histories(state); }));
  table.push_back(sync_row(
      "get_latest_snapshot_created_at",
      [](AppState& state, std::string history) { return get_latest_snapshot_created_at(state, history); },
      Text{"historyId"}));
  table.push_back(sync_row(
      "get_note_snapshots", [](AppState& state, std::string history) { return get_note_snapshots(state, history); },
      Text{"historyId"}));
  table.push_back(sync_row("history_snapshot_counts", [](AppState& state) { return history_snapshot_counts(state); }));
  table.push_back(sync_row("notes_with_conflicts", [](AppState& state) { return notes_with_conflicts(state); }));
  table.push_back(sync_row(
      "preview_history_cleanup",
      [](AppState& state, std::optional<std::string> cutoff, std::vector<std::string> histories, bool include_deleted) {
        // The optional string becomes an optional view into the parameter, which lives until the
        // body has returned. A missing cutoff stays missing and means any age.
        return preview_history_cleanup(state, cutoff, histories, include_deleted);
      },
      Optional<std::string>{"cutoffBefore"}, Texts{"historyIds"}, Required<bool>{"includeDeleted"}));
  // This row differs from the others: the id arrives as a CheckedId instead of raw text, and the
  // row itself goes through on_open_vault, because recover_deleted_note_item is not one of the
  // bodies that open the vault themselves.
  table.push_back(sync_row(
      "recover_deleted_note",
      [](AppState& state, CheckedId history) { return on_open_vault(state, recover_deleted_note_item, history.id); },
      Id{"historyId"}));
  // The label may be absent, which removes the stored one; the snapshot id is required.
  table.push_back(sync_row(
      "set_note_snapshot_label",
      [](AppState& state, std::string snapshot, std::optional<std::string> label) {
        return set_note_snapshot_label(state, snapshot, label);
      },
      Text{"snapshotId"}, Optional<std::string>{"label"}));
}

}  // namespace tsl::notes
