/*
 * Replaces a note's title and text, keeps the old version as an automatic checkpoint when one is
 * due, and tracks which notes a paired device changed since the page last read them. The editor's
 * save and the system's write both go through replace_text and differ in whether they pass a
 * checkpoint set and a device. A device's write marks the note unread, update_note refuses a
 * marked note, and the page's reads take the mark away. Where both locks are needed, "vault" is
 * taken before the one on the checkpoint set.
 */
#include "notes/text_updates.h"

#include <optional>
#include <utility>

#include "base/bytes.h"
#include "base/clock.h"
#include "base/secure.h"
#include "blobs/blobs.h"
#include "db/store.h"
#include "notes/field_checks.h"
#include "notes/note_records.h"
#include "notes/snapshots.h"
#include "state/vault_gate.h"
#include "sync_store/marked_writes.h"
#include "vault/codecs.h"

namespace tsl::notes {

namespace {

// The automatic checkpoint of the stored version, sealed and not yet written.
Result<db::ItemRow> checkpoint_row(vault::Vault& vault, const ItemId& note, const vault::NoteMeta& meta,
                                   std::string_view text) {
  // The breadcrumb comes from the stored meta's parent, so it describes where the kept version
  // stood.
  auto breadcrumb = note_breadcrumb(vault, meta.parent);
  if (!breadcrumb) return breadcrumb.failure();
  return create_snapshot(vault, note, meta, text, *breadcrumb, vault::SnapshotKind::Automatic, std::nullopt);
}

// The defaults stand for a write that found nothing to change; `checkpoint` is true only together
// with `changed`.
struct Replaced {
  bool changed = false;
  bool checkpoint = false;
};

// Both writes of a text; without a set no checkpoint is ever due. `except` gets no merge base.
Result<Replaced> replace_text(vault::Vault& vault, const ItemId& note, std::string_view title, std::string_view text,
                          const std::set<std::string>* checkpoints, const std::optional<PeerId>& except) {
  // Checked before any read, so an oversized text is refused without opening the note.
  if (auto checked = check_note_size(title, text); !checked) return checked.failure();
  auto row = vault.connection().get_item_meta_row(note);
  if (!row) return row.failure();
  if (!*row) return fail("Note not found");
  auto meta = vault::open_note_meta(vault, **row);
  if (!meta) return meta.failure();
  auto loaded = vault::load_note_body(vault, note);
  if (!loaded) return loaded.failure();
  // The stored text is note plaintext: wiped whatever way the update ends.
  const SecureString stored = SecureString::take(std::move(*loaded).value_or(std::string()));
  // Compared before a checkpoint is built, so an identical save neither uses up the note's
  // checkpoint nor moves its `updated` time.
  if (title == meta->title && text == stored.view()) return Replaced{};

  std::optional<db::ItemRow> snapshot;
  if (checkpoints && meta->auto_checkpoint && !checkpoints->contains(checkpoint_key(note))) {
    auto built = checkpoint_row(vault, note, *meta, stored.view());
    if (!built) return built.failure();
    snapshot = std::move(*built);
  }

  // The old meta is given up here, so the checkpoint, which needs its title and parent, has to be
  // built above. Parent, sort number and creation time carry over.
  vault::NoteMeta updated = std::move(*meta);
  updated.title = std::string(title);
  updated.updated = now_utc();
  updated.blobs = blobs::sorted_blob_refs(text);
  auto sealed = vault::seal_note_row(vault, note, ItemKind::Note, updated, bytes_of(text));
  if (!sealed) return sealed.failure();
  // The first write of the whole replacement: a failure on an earlier step leaves the stored note
  // as it was.
  if (auto put = sync_store::put_note_row_marked(vault, snapshot, *sealed, except); !put) return put.failure();
  return Replaced{true, snapshot.has_value()};
}

}  // namespace

std::string checkpoint_key(const ItemId& note) { return item_id_hex(note); }

Result<bool> update_note_text(vault::Vault& vault, const ItemId& note, std::string_view title, std::string_view text,
                              const std::set<std::string>& checkpoints) {
  auto replaced = replace_text(vault, note, title, text, &checkpoints, std::nullopt);
  if (!replaced) return replaced.failure();
  return replaced->checkpoint;
}

Result<void> write_note_text(vault::Vault& vault, const ItemId& note, std::string_view title, std::string_view text,
                             const std::optional<PeerId>& except) {
  auto written = replace_text(vault, note, title, text, nullptr, except);
  if (!written) return written.failure();
  // Only a paired device's version is one the page has not seen.
  if (except && written->changed) {
    vault.unread_sync_writes().insert(note);
    vault.sync_writers().insert_or_assign(note, *except);
  }
  return {};
}

Result<json::Encoded> page_reads_all_notes(vault::Vault& vault) {
  auto notes = encode_all_notes(vault);
  // The marks go only after the list was encoded. On a failure the page has seen nothing, and its
  // saves must still be refused.
  if (notes) vault.unread_sync_writes().clear();
  return notes;
}

Result<std::optional<Note>> page_reads_note(vault::Vault& vault, const ItemId& note) {
  auto record = load_note_record(vault, note);
  // A successful answer that holds no note also drops the mark.
  if (record) vault.unread_sync_writes().erase(note);
  return record;
}

Result<bool> update_note(AppState& state, const ItemId& note, std::string_view title, std::string_view text) {
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<bool> {
    // The page retries this answer once the run has ended and it has read the note again.
    if (vault.unread_sync_writes().contains(note)) return fail(std::string(kSyncRunningMessage));
    // Held from the look-up in update_note_text until the key is added below, so the test and the
    // insert act as one step.
    auto checkpoints = lock_auto_checkpoints(state);
    if (!checkpoints) return checkpoints.failure();
    auto wrote = update_note_text(vault, note, title, text, **checkpoints);
    if (!wrote) return wrote.failure();
    // Added after the write succeeded, so a failed save leaves the checkpoint due for the next
    // try.
    if (*wrote) (*checkpoints)->insert(checkpoint_key(note));
    return *wrote;
  });
}

Result<void> set_note_auto_checkpoint_enabled(AppState& state, const ItemId& note, bool enabled) {
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    auto meta = vault::load_note_meta(vault, note);
    if (!meta) return meta.failure();
    if (!*meta) return fail("Note not found");
    (*meta)->auto_checkpoint = enabled;
    auto written = sync_store::update_unsynced_note_meta(vault, note, **meta);
    if (!written) return written;
    // Switching off need not touch the set, because replace_text tests the note's flag before it
    // looks for the key.
    if (!enabled) return {};
    // Taken after the write and while "vault" is still held, the order every save also takes.
    auto checkpoints = lock_auto_checkpoints(state);
    if (!checkpoints) return checkpoints.failure();
    (*checkpoints)->erase(checkpoint_key(note));
    return {};
  });
}

}  // namespace tsl::notes
