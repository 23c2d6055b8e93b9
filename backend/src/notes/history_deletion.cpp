/*
 * Deletes snapshots from the vault and then clears out blobs left without a link. The three
 * deleting commands differ in how they find their ids, but all end in delete_then_sweep, while
 * gc_note_blobs runs the sweep alone. Ids received from the caller pass through is_snapshot first;
 * ids taken from a history's own list need no such check.
 */
#include "notes/history_deletion.h"

#include <set>
#include <vector>

#include "base/ids.h"
#include "blobs/blobs.h"
#include "db/changes.h"
#include "notes/snapshots.h"
#include "state/vault_gate.h"

namespace tsl::notes {
namespace {


// An id without a row gives false, just like an id of another kind; only a failed read is a
// failure.
Result<bool> is_snapshot(vault::Vault& vault, const ItemId& id) {
  auto row = vault.connection().get_item_meta_row(id);
  if (!row) return row.failure();
  return *row && (*row)->kind == ItemKind::Snapshot;
}

// The sweep runs only after the deletion has committed; its failure is the answer, but the
// snapshots stay removed.
Result<std::uint64_t> delete_then_sweep(vault::Vault& vault, std::span<const ItemId> snapshots) {
  auto removed = db::tx_delete_snapshot_items(vault.connection(), snapshots);
  if (!removed) return removed.failure();
  auto swept = blobs::sweep_orphaned_blobs(vault);
  if (!swept) return swept.failure();
  // Answers the number of snapshots removed; the number of blobs swept is dropped.
  return removed;
}

}  // namespace

Result<std::int64_t> delete_history_snapshots(AppState& state, std::span<const std::string> snapshot_ids) {
  // The views refer to the caller's strings, which must outlive the parsing loop. Equal texts
  // collapse here, so no id is counted twice.
  const std::set<std::string_view> distinct(snapshot_ids.begin(), snapshot_ids.end());
  std::vector<ItemId> ids;
  ids.reserve(distinct.size());
  for (std::string_view text : distinct) {
    auto id = parse_item_id(text);
    if (!id) return id.failure();
    ids.push_back(*id);
  }
  if (ids.empty()) return std::int64_t{0};
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<std::int64_t> {
    std::vector<ItemId> snapshots;
    for (const ItemId& id : ids) {
      auto snapshot = is_snapshot(vault, id);
      if (!snapshot) return snapshot.failure();
      // Ids that are not snapshots are passed over silently, so three ids of which one names a
      // note lead to a request for two deletions.
      if (*snapshot) snapshots.push_back(id);
    }
    auto removed = delete_then_sweep(vault, snapshots);
    if (!removed) return removed.failure();
    return static_cast<std::int64_t>(*removed);
  });
}

Result<void> delete_note_snapshot(AppState& state, std::string_view snapshot_id) {
  auto id = parse_item_id(snapshot_id);
  if (!id) return id.failure();
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    auto snapshot = is_snapshot(vault, *id);
    if (!snapshot) return snapshot.failure();
    // Unlike the list version above, a single id that names no snapshot is a failure.
    if (!*snapshot) return fail("Snapshot not found");
    auto removed = delete_then_sweep(vault, std::span(&*id, 1));
    if (!removed) return removed.failure();
    return {};
  });
}

Result<void> delete_all_note_snapshots(AppState& state, std::string_view history_id) {
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    auto history = history_snapshots(vault, history_id);
    if (!history) return history.failure();
    std::vector<ItemId> ids;
    ids.reserve(history->size());
    // The ids are collected before anything is deleted. A history without snapshots is not
    // reported as missing; the empty list goes on to the same deletion step.
    for (const auto& [id, meta] : *history) ids.push_back(id);
    auto removed = delete_then_sweep(vault, ids);
    if (!removed) return removed.failure();
    return {};
  });
}

Result<std::int64_t> gc_note_blobs(AppState& state) {
  return with_open_vault(state, [](vault::Vault& vault) -> Result<std::int64_t> {
    auto swept = blobs::sweep_orphaned_blobs(vault);
    if (!swept) return swept.failure();
    return static_cast<std::int64_t>(*swept);
  });
}

}  // namespace tsl::notes
