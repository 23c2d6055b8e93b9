// Snapshots, histories and content blobs. History ids are passed on as received: the bodies
// match them byte for byte, so a malformed one selects nothing rather than failing.
#include <optional>
#include <string>
#include <vector>

#include "blobs/commands.h"
#include "lib/dispatch/table.h"
#include "notes/history_cleanup.h"
#include "notes/history_commands.h"
#include "notes/history_deletion.h"
#include "notes/tree_commands.h"

namespace tsl::dispatch {

// Appends the rows in order of command name. In each row the descriptors after the closure stand
// in the order of its parameters after AppState, and their strings are the argument names the
// caller uses, such as "noteId".
void add_history_rows(std::vector<Command>& table) {
  using arg::Id;
  using arg::Optional;
  using arg::Required;
  using Text = Required<std::string>;
  using Texts = Required<std::vector<std::string>>;

  // Takes the id of a note, whereas most rows below that work on snapshots take a history or
  // snapshot id.
  table.push_back(sync_row(
      "create_note_snapshot", [](AppState& state, std::string note) { return notes::create_note_snapshot(state, note); },
      Text{"noteId"}));
  // Selects by history, so one id can cover many snapshots; the two rows further down select by
  // snapshot id.
  table.push_back(sync_row(
      "delete_all_note_snapshots",
      [](AppState& state, std::string history) { return notes::delete_all_note_snapshots(state, history); },
      Text{"historyId"}));
  table.push_back(sync_row(
      "delete_content_blobs",
      [](AppState& state, std::vector<std::string> blobs) { return blobs::delete_content_blobs(state, blobs); },
      Texts{"blobIds"}));
  // Takes a list of snapshot ids, which may come from different histories; nothing here ties them
  // to one.
  table.push_back(sync_row(
      "delete_history_snapshots",
      [](AppState& state, std::vector<std::string> snapshots) {
        return notes::delete_history_snapshots(state, snapshots);
      },
      Texts{"snapshotIds"}));
  table.push_back(sync_row(
      "delete_note_snapshot",
      [](AppState& state, std::string snapshot) { return notes::delete_note_snapshot(state, snapshot); },
      Text{"snapshotId"}));
  // The history id is required but the sweep covers the whole vault.
  table.push_back(sync_row(
      "gc_note_blobs", [](AppState& state, std::string) { return notes::gc_note_blobs(state); }, Text{"historyId"}));
  // Without descriptors the closure takes the state alone.
  table.push_back(sync_row("get_deleted_note_histories",
                           [](AppState& state) { return notes::get_deleted_note_histories(state); }));
  table.push_back(sync_row(
      "get_image_blob", [](AppState& state, std::string id) { return blobs::get_image_blob(state, id); }, Text{"id"}));
  table.push_back(sync_row(
      "get_latest_snapshot_created_at",
      [](AppState& state, std::string history) { return notes::get_latest_snapshot_created_at(state, history); },
      Text{"historyId"}));
  // The id goes through as plain text, so this row itself cannot tell an unknown history from a
  // malformed id.
  table.push_back(sync_row(
      "get_note_snapshots",
      [](AppState& state, std::string history) { return notes::get_note_snapshots(state, history); },
      Text{"historyId"}));
  table.push_back(sync_row("history_snapshot_counts",
                           [](AppState& state) { return notes::history_snapshot_counts(state); }));
  table.push_back(
      sync_row("notes_with_conflicts", [](AppState& state) { return notes::notes_with_conflicts(state); }));
  // A missing cutoff reaches the body as nullopt, with no default date put in here. The list of
  // histories and the flag are both required, so a caller with no histories to name still sends an
  // empty list.
  table.push_back(sync_row(
      "preview_history_cleanup",
      [](AppState& state, std::optional<std::string> cutoff, std::vector<std::string> histories, bool include_deleted) {
        return notes::preview_history_cleanup(state, cutoff, histories, include_deleted);
      },
      Optional<std::string>{"cutoffBefore"}, Texts{"historyIds"}, Required<bool>{"includeDeleted"}));
  table.push_back(
      sync_row("preview_orphaned_blobs", [](AppState& state) { return blobs::preview_orphaned_blobs(state); }));
  // Unlike the other history rows, this one takes a CheckedId through the Id descriptor and hands
  // on the id inside it.
  table.push_back(sync_row(
      "recover_deleted_note",
      [](AppState& state, CheckedId history) { return notes::recover_deleted_note(state, history.id); },
      Id{"historyId"}));
  // All three parameters are strings, so swapping two descriptors would still compile and would
  // store the wrong values; keep note, bytes, mime in step. The image arrives as Base64 text and
  // is passed on undecoded.
  table.push_back(sync_row(
      "save_image_blob",
      [](AppState& state, std::string note, std::string bytes_base64, std::string mime) {
        return blobs::save_image_blob(state, note, bytes_base64, mime);
      },
      Text{"noteId"}, Text{"bytesBase64"}, Text{"mime"}));
  // The label is optional: nullopt and an empty string reach the body as different values.
  table.push_back(sync_row(
      "set_note_snapshot_label",
      [](AppState& state, std::string snapshot, std::optional<std::string> label) {
        return notes::set_note_snapshot_label(state, snapshot, label);
      },
      Text{"snapshotId"}, Optional<std::string>{"label"}));
}

}  // namespace tsl::dispatch
