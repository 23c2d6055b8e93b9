#include "sync/exchange/apply_note.h"

#include <map>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/orders.h"
#include "blobs/blobs.h"
#include "db/changes.h"
#include "db/store.h"
#include "notes/note_records.h"
#include "notes/snapshots.h"
#include "notes/text_updates.h"
#include "sync/devices/peers.h"
#include "sync/exchange/field_stages.h"
#include "sync/exchange/fingerprint.h"
#include "sync/exchange/merge.h"
#include "sync/exchange/note_text.h"
#include "sync_store/bases.h"

namespace tsl::sync {
namespace {

using vault::NoteMeta;

// A note new here, as it came; a parent this vault does not hold makes it a top-level note. The
// other paired devices get their bases; the sender needs none, as it holds the note so.
Result<void> create_received(vault::Vault& vault, const ItemId& note, std::span<const PeerId> others,
                             const NoteBody& body, ReconcileCounts& counts) {
  if (auto bases = sync_store::record_sync_bases_for(vault, others, {note, "", ""}); !bases) return bases.failure();
  std::optional<std::string> parent;
  if (body.parent) {
    auto parent_id = parse_item_id(*body.parent);
    if (!parent_id) return parent_id.failure();
    auto exists = vault.connection().item_exists(*parent_id);
    if (!exists) return exists.failure();
    if (*exists) parent = body.parent;
  }
  NoteMeta meta;
  meta.v = 1;
  meta.title = body.title;
  meta.parent = std::move(parent);
  meta.sort = body.sort;
  meta.created = body.created;
  meta.updated = body.updated;
  meta.auto_checkpoint = true;
  meta.blobs = blobs::sorted_blob_refs(body.content);
  meta.leaf_color = body.leaf_color;
  meta.note_color = body.note_color;
  meta.note_color_treatment = body.note_color_treatment;
  meta.tags = body.tags;
  auto row = vault::seal_note_row(vault, note, ItemKind::Note, meta, bytes_of(body.content));
  if (!row) return row.failure();
  // One transaction with the removal of its tombstone: a note deleted here and edited there comes back.
  if (auto put = db::tx_put_item_clear_tombstone(vault.connection(), *row, note); !put) return put.failure();
  ++counts.received;
  return {};
}

// The text stage of a note both devices hold.
Result<void> reconcile_text(vault::Vault& vault, const ItemId& note, const PeerId& peer,
                            const Version& ours, const Version& theirs, const std::optional<sync_store::BaseRecord>& base,
                            bool first_reconcile, ReconcileCounts& counts) {
  if (!first_reconcile && !base) {
    // Nothing changed here since the last agreement with the sender: theirs stands.
    if (ours == theirs) return {};
    if (auto written = notes::write_note_text(vault, note, theirs.title, theirs.content, peer); !written) {
      return written.failure();
    }
    ++counts.merged;
    return {};
  }
  if (ours == theirs) return {};
  const auto title = merge3(ours.title, theirs.title,
                            base ? std::optional<std::string_view>(base->title) : std::nullopt);
  const auto content = merge3(ours.content, theirs.content,
                              base ? std::optional<std::string_view>(base->content) : std::nullopt);
  const auto merged_title = resolved_text(ours.title, theirs.title, title);
  const auto merged_content = resolved_text(ours.content, theirs.content, content);
  if (merged_title && merged_content) {
    if (auto written = notes::write_note_text(vault, note, *merged_title, *merged_content, peer); !written) {
      return written.failure();
    }
    ++counts.merged;
    return {};
  }
  // One field conflicts, so the whole versions do; a clean result of the other field is dropped.
  // The smaller fingerprint wins on both devices alike.
  const bool ours_wins =
      text_order(version_fingerprint(ours.title, ours.content), version_fingerprint(theirs.title, theirs.content)) <= 0;
  const Version& winner = ours_wins ? ours : theirs;
  const Version& loser = ours_wins ? theirs : ours;
  if (auto kept = conflict_snapshot(vault, note, peer, loser, winner); !kept) return kept.failure();
  if (!ours_wins) {
    if (auto written = notes::write_note_text(vault, note, winner.title, winner.content, peer); !written) {
      return written.failure();
    }
  }
  ++counts.conflicted;
  return {};
}

// A note both devices hold: its text, then its fields, then the two devices agree on it.
Result<void> reconcile_existing(vault::Vault& vault, const ItemId& note, const PeerId& peer,
                                const NoteBody& body, const NoteMeta& stored, bool first_reconcile,
                                ReconcileCounts& counts) {
  auto text = load_note_text(vault, note);
  if (!text) return text.failure();
  auto base = load_sync_base(vault, note, peer);
  if (!base) return base.failure();
  const Version ours{stored.title, text->view()};
  const Version theirs{body.title, body.content};
  if (auto done = reconcile_text(vault, note, peer, ours, theirs, *base, first_reconcile, counts); !done) {
    return done.failure();
  }
  return reconcile_fields(vault, note, peer, body, stored.updated, counts);
}

}  // namespace

Result<void> apply_note_body(vault::Vault& vault, const PeerId& peer, const NoteBody& body,
                             bool first_reconcile, std::span<const PeerId> others, ReconcileCounts& counts) {
  auto note = parse_item_id(body.id);
  if (!note) return note.failure();
  auto stored = vault::load_note_meta(vault, *note);
  if (!stored) return stored.failure();
  auto applied = *stored ? reconcile_existing(vault, *note, peer, body, **stored, first_reconcile, counts)
                         : create_received(vault, *note, others, body, counts);
  if (!applied) return applied.failure();
  // One statement, atomic by itself; a base left from before a deletion here goes too.
  auto agreed = vault.connection().delete_sync_base_row(*note, peer);
  if (!agreed) return agreed.failure();
  return {};
}

Result<bool> conflict_snapshot(vault::Vault& vault, const ItemId& note, const PeerId& peer,
                               const Version& loser, const Version& winner) {
  const ItemId id = conflict_snapshot_id(note, version_fingerprint(winner.title, winner.content),
                                                version_fingerprint(loser.title, loser.content));
  // Made before, by this device or received from the other.
  auto exists = vault.connection().item_exists(id);
  if (!exists) return exists.failure();
  if (*exists) return false;
  auto meta = vault::load_note_meta(vault, note);
  if (!meta) return meta.failure();
  if (!*meta) return fail("Note not found");
  auto notes = vault::list_notes(vault, ItemKind::Note);
  if (!notes) return notes.failure();
  auto breadcrumb = notes::note_breadcrumb(*notes, (*meta)->parent);
  if (!breadcrumb) return breadcrumb.failure();
  auto record = load_peer(vault, peer);
  if (!record) return record.failure();
  const std::string name = *record ? (**record).name : std::string("another device");
  NoteMeta as_lost = std::move(**meta);
  as_lost.title = std::string(loser.title);
  const std::string label = fmt::format("conflict · {}", name);
  auto row = notes::store_snapshot(vault, id, note, as_lost, loser.content, *breadcrumb,
                                   vault::SnapshotKind::Conflict, label);
  if (!row) return row.failure();
  if (auto put = vault.connection().put_item_row(*row); !put) return put.failure();
  return true;
}

bool creates_parent_cycle(const vault::ItemList<NoteMeta>& notes, const ItemId& parent,
                          const ItemId& note) {
  std::map<ItemId, const NoteMeta*> by_id;
  for (const auto& [id, meta] : notes) by_id.emplace(id, &meta);
  ItemId current = parent;
  for (std::size_t steps = 0;; ++steps) {
    if (current == note) return true;
    if (steps == notes.size()) return false;
    const auto found = by_id.find(current);
    if (found == by_id.end() || !found->second->parent) return false;
    auto next = parse_item_id(*found->second->parent);
    if (!next) return false;
    current = *next;
  }
}

}  // namespace tsl::sync
