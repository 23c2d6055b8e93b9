/*
 * Works out what a history clean-up would remove without removing anything.
 * preview_history_cleanup opens the vault and hands it to select_history_cleanup, which reads the
 * live note ids and the metadata of every snapshot. The snapshots are totalled, sorted, marked
 * where protected and then filtered by cutoff and by history. Selection leans on the sorted list
 * twice: the protection flags refer to its positions, and walking it backwards gives the ids
 * oldest first.
 */
#include "notes/history_cleanup.h"

#include <set>
#include <string_view>
#include <unordered_set>

#include "base/clock.h"
#include "base/ids.h"
#include "json/record.h"
#include "notes/snapshots.h"
#include "state/vault_gate.h"
#include "vault/codecs.h"
#include "vault/item_records.h"

namespace tsl::notes {
namespace {

using vault::SnapshotKind;
using vault::SnapshotMeta;

// Wrapping, as the logical size itself does for damaged records.
void add_size(std::int64_t& total, const SnapshotMeta& meta) {
  // Signed overflow is undefined behaviour, so the sum is done unsigned: the largest int64 plus 1
  // becomes the smallest int64.
  total = static_cast<std::int64_t>(static_cast<std::uint64_t>(total) +
                                    static_cast<std::uint64_t>(snapshot_logical_size(meta)));
}

// By position in `newest_first`: conflicts, and the first deletion snapshot met in each deleted
// history, which is its newest.
std::vector<bool> protected_snapshots(const vault::ItemList<SnapshotMeta>& newest_first,
                                      const std::set<std::string>& live) {
  std::vector<bool> kept(newest_first.size(), false);
  // The views point into the notes held by newest_first, which must not change while this set is
  // in use.
  std::unordered_set<std::string_view> seen_deleted;
  for (std::size_t i = 0; i < newest_first.size(); ++i) {
    const SnapshotMeta& meta = newest_first[i].second;
    if (meta.kind == SnapshotKind::Conflict) {
      kept[i] = true;
    } else if (meta.kind == SnapshotKind::Deletion && !live.contains(meta.note)) {
      // insert reports true only for a note not seen before. With deletion snapshots of one
      // deleted history at positions 0 and 3, kept[0] becomes true and kept[3] stays false.
      kept[i] = seen_deleted.insert(meta.note).second;
    }
  }
  return kept;
}

}  // namespace

const json::Record& json_record(const HistoryCleanupPreview*) {
  static const json::Record record(
      "struct HistoryCleanupPreview",
      json::required("total_snapshot_count", &HistoryCleanupPreview::total_snapshot_count),
      json::required("total_logical_bytes", &HistoryCleanupPreview::total_logical_bytes),
      json::required("delete_snapshot_count", &HistoryCleanupPreview::delete_snapshot_count),
      json::required("delete_logical_bytes", &HistoryCleanupPreview::delete_logical_bytes),
      json::required("snapshot_ids", &HistoryCleanupPreview::snapshot_ids));
  return record;
}

Result<HistoryCleanupPreview> select_history_cleanup(vault::Vault& vault, std::optional<std::string_view> cutoff,
                                                     const std::unordered_set<std::string>& history_ids,
                                                     bool include_deleted) {
  std::optional<std::string> before;
  if (cutoff) {
    // Both sides of the later age test go through normalize_timestamp, so they can be compared as
    // plain text.
    before = normalize_timestamp(*cutoff);
    if (!before) return fail("Invalid history cleanup cutoff");
  }
  auto live = live_note_ids(vault);
  if (!live) return live.failure();
  auto snapshots = vault::list_snapshots(vault, ItemKind::Snapshot);
  if (!snapshots) return snapshots.failure();

  HistoryCleanupPreview preview;
  preview.total_snapshot_count = static_cast<std::int64_t>(snapshots->size());
  for (const auto& [id, meta] : *snapshots) add_size(preview.total_logical_bytes, meta);

  // Sorting must come before the flags are computed, and the list must not be reordered
  // afterwards, since kept[i] belongs to the snapshot at position i.
  sort_in_snapshot_order(*snapshots);
  const std::vector<bool> kept = protected_snapshots(*snapshots, *live);
  // snapshot_order is total (ids differ), so its reverse is created, seq and id ascending.
  for (std::size_t i = snapshots->size(); i-- > 0;) {
    const auto& [id, meta] = (*snapshots)[i];
    if (kept[i]) continue;
    // A created time that does not normalise counts as the empty text, older than any cutoff.
    if (before && !(normalize_timestamp(meta.created).value_or(std::string()) < *before)) continue;
    // A live history is chosen by name, a deleted one by include_deleted alone. Naming a deleted
    // history in history_ids has no effect while include_deleted is false.
    const bool chosen = live->contains(meta.note) ? history_ids.contains(meta.note) : include_deleted;
    if (!chosen) continue;
    preview.snapshot_ids.push_back(item_id_hex(id));
    add_size(preview.delete_logical_bytes, meta);
  }
  preview.delete_snapshot_count = static_cast<std::int64_t>(preview.snapshot_ids.size());
  return preview;
}

Result<HistoryCleanupPreview> preview_history_cleanup(AppState& state, std::optional<std::string_view> cutoff_before,
                                                      std::span<const std::string> history_ids,
                                                      bool include_deleted) {
  const std::unordered_set<std::string> chosen(history_ids.begin(), history_ids.end());
  return with_open_vault(state, [&](vault::Vault& vault) {
    return select_history_cleanup(vault, cutoff_before, chosen, include_deleted);
  });
}

}  // namespace tsl::notes
