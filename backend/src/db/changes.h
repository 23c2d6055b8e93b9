#pragma once
// The vault's composite changes: each is one transaction, so either every row it touches changes
// or none does, and a tombstone is never recorded without its deletion.
#include <cstdint>
#include <optional>
#include <span>

#include "base/ids.h"
#include "base/result.h"
#include "db/connection.h"
#include "db/rows.h"

namespace tsl::db {

Result<void> tx_put_item(Connection& connection, const ItemRow& row);
// In list order; an empty list still begins and commits.
Result<void> tx_put_items(Connection& connection, std::span<const ItemRow> rows);
// The automatic checkpoint snapshot, when one is due, is written before the note.
Result<void> tx_put_note_items(Connection& connection, const std::optional<ItemRow>& snapshot,
                               const ItemRow& note);
// A note that comes back (received from a paired device) loses its tombstone.
Result<void> tx_put_item_clear_tombstone(Connection& connection, const ItemRow& row, const ItemId& id);
Result<void> tx_update_item_metas(Connection& connection, std::span<const ItemMetaRow> rows);

// The deletion snapshot, the children moved under the note's parent, the note, its view state and
// its tombstone.
Result<void> tx_delete_note(Connection& connection, const ItemRow& snapshot, std::span<const ItemMetaRow> child_updates,
                            const ItemId& note);
// The snapshots, then the notes with consecutive tombstone numbers; their view state stays.
Result<void> tx_delete_note_subtree(Connection& connection, std::span<const ItemRow> snapshots,
                                    std::span<const ItemId> notes);
// A tombstone is recorded even when no item had the id.
Result<void> tx_delete_tag_item(Connection& connection, const ItemId& tag);
Result<void> tx_delete_template_item(Connection& connection, const ItemId& template_id);
// Tombstones only for the snapshots that existed; answers how many those were.
Result<std::uint64_t> tx_delete_snapshot_items(Connection& connection, std::span<const ItemId> snapshots);

Result<void> tx_put_sync_peer(Connection& connection, const PeerRow& row);
Result<void> tx_put_sync_identity(Connection& connection, const SealedRow& row);
Result<bool> tx_delete_sync_base(Connection& connection, const ItemId& note, const PeerId& peer);
// The peer's bases go even when the peer row is already gone; answers whether it was there.
Result<bool> tx_remove_sync_peer(Connection& connection, const PeerId& peer);
// Deletes the tombstones whose seq is at most `seq`; answers how many.
Result<std::uint64_t> tx_prune_tombstones(Connection& connection, std::uint64_t seq);
// Empties the four sync tables; items and view state stay.
Result<void> tx_clear_sync_state(Connection& connection);

}  // namespace tsl::db
