/*
 * Builds sealed snapshot rows from a note's metadata and text, and reads stored snapshots back as
 * sorted histories. take_note_snapshot is the full path: it loads the note, derives the
 * breadcrumb, has create_snapshot pick an id and store_snapshot seal the row, and then writes it.
 * The two builders only return a row, so a caller with its own transaction must do the write. A
 * snapshot is tied to its note by the note's hex id in the metadata, which history_snapshots
 * matches on.
 */
#include "notes/snapshots.h"

#include <span>
#include <utility>

#include "base/bytes.h"
#include "base/clock.h"
#include "base/orders.h"
#include "blobs/blobs.h"
#include "notes/note_records.h"
#include "sync_store/marked_writes.h"
#include "vault/id_lists.h"

namespace tsl::notes {

namespace {

constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

Result<db::ItemRow> store_snapshot(const vault::Vault& vault, const ItemId& snapshot, const ItemId& note,
                                   const vault::NoteMeta& note_meta, std::string_view text, std::string_view breadcrumb,
                                   vault::SnapshotKind kind, std::optional<std::string_view> label) {
  // One clock reading gives both stamps, so `created` is always the whole seconds of `seq`.
  const std::uint64_t now = now_unix_nanos();
  vault::SnapshotMeta meta;
  meta.note = item_id_hex(note);
  // The division drops the fraction: 1'700'000'000'900'000'000 ns becomes second 1'700'000'000.
  // Snapshots taken within one second thus share `created`, and `seq` tells them apart when
  // sorting.
  meta.created = format_utc(static_cast<std::int64_t>(now / kNanosPerSecond));
  meta.seq = now;
  // An empty label is still stored as a label; only an absent one leaves the field none.
  if (label) meta.label.emplace(*label);
  meta.kind = kind;
  meta.note_title = note_meta.title;
  meta.parent = note_meta.parent;
  meta.parent_breadcrumb = std::string(breadcrumb);
  meta.bytes = static_cast<std::int64_t>(text.size());
  meta.blobs = blobs::sorted_blob_refs(text);
  const std::string encoded = vault::encode_snapshot_meta(meta);
  return vault::seal_item_row(vault, snapshot, ItemKind::Snapshot, bytes_of(encoded), bytes_of(text));
}

Result<db::ItemRow> create_snapshot(const vault::Vault& vault, const ItemId& note, const vault::NoteMeta& note_meta,
                                    std::string_view text, std::string_view breadcrumb, vault::SnapshotKind kind,
                                    std::optional<std::string_view> label) {
  auto id = new_item_id();
  if (!id) return id.failure();
  return store_snapshot(vault, *id, note, note_meta, text, breadcrumb, kind, label);
}

// All reading and sealing comes before the single write, so a failure on the way leaves nothing
// stored. A circular parent chain is one such failure, as it yields no breadcrumb.
Result<std::string> take_note_snapshot(vault::Vault& vault, const ItemId& note, vault::SnapshotKind kind) {
  auto meta = vault::load_note_meta(vault, note);
  if (!meta) return meta.failure();
  if (!*meta) return fail("Note not found");
  auto text = vault::load_note_body(vault, note);
  if (!text) return text.failure();
  auto breadcrumb = note_breadcrumb(vault, (*meta)->parent);
  if (!breadcrumb) return breadcrumb.failure();
  // A note without a stored body is snapshotted with empty text instead of failing.
  auto row = create_snapshot(vault, note, **meta, text->value_or(std::string()), *breadcrumb, kind, std::nullopt);
  if (!row) return row.failure();
  if (auto put = sync_store::put_item_rows_marked(vault, std::span<const db::ItemRow>(&*row, 1)); !put) {
    return put.failure();
  }
  return item_id_hex(row->id);
}

Result<std::set<std::string>> live_note_ids(vault::Vault& vault) {
  auto notes = load_notes_sorted(vault);
  if (!notes) return notes.failure();
  std::set<std::string> ids;
  vault::insert_note_ids_hex(*notes, ids);
  return ids;
}

Result<vault::ItemList<vault::SnapshotMeta>> history_snapshots(vault::Vault& vault, std::string_view history_id) {
  auto snapshots = vault::list_snapshots(vault, ItemKind::Snapshot);
  if (!snapshots) return snapshots.failure();
  // Filtering comes after listing every snapshot in the vault, so the cost follows their total
  // number; only the matches are sorted. An unknown history gives an empty list.
  std::erase_if(*snapshots, [&](const auto& row) { return row.second.note != history_id; });
  sort_in_snapshot_order(*snapshots);
  return snapshots;
}

void sort_in_snapshot_order(vault::ItemList<vault::SnapshotMeta>& snapshots) {
  stable_sort_by(
      snapshots,
      [](const auto& row) { return SnapshotOrderKey{row.second.created, row.second.seq, row.first.view()}; },
      snapshot_order);
}

// Works from the metadata alone, without opening the text: 100 bytes of text, a 5-byte title, a
// 10-byte breadcrumb and a 3-byte label give 118.
std::int64_t snapshot_logical_size(const vault::SnapshotMeta& meta) {
  // Unsigned arithmetic wraps where a damaged record holds absurd sizes, instead of overflowing.
  std::uint64_t size = static_cast<std::uint64_t>(meta.bytes);
  size += meta.note_title.size();
  size += meta.parent_breadcrumb.size();
  if (meta.label) size += meta.label->size();
  return static_cast<std::int64_t>(size);
}

}  // namespace tsl::notes
