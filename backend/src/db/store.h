#pragma once
// Every SQL operation on a vault's rows, written once: the vault's connection is a Store, and so is
// an open transaction on it. Rows go in and out as given; sealing happens elsewhere.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "db/rows.h"

namespace tsl::db {

class Connection;

class Store {
 public:
  // Items. A listing gives every row of the kind or an error, never a part; no order is promised.
  Result<std::optional<ItemMetaRow>> get_item_meta_row(const ItemId& id);
  Result<std::vector<ItemMetaRow>> list_item_meta_rows(ItemKind kind);
  // The same rows handed over one at a time as they are read, so that a caller opening them never
  // holds every sealed row at once; the first failure, of the store or of `visit`, ends the walk.
  Result<void> visit_item_meta_rows(ItemKind kind, const std::function<Result<void>(ItemMetaRow&&)>& visit);
  Result<std::vector<ItemRow>> list_item_rows_with_bodies(ItemKind kind);
  // The whole rows handed over one at a time, as visit_item_meta_rows does with the metadata.
  Result<void> visit_item_rows_with_bodies(ItemKind kind, const std::function<Result<void>(ItemRow&&)>& visit);
  // None for a missing row and for a row stored without a body.
  Result<std::optional<ItemBodyRow>> get_item_body_row(const ItemId& id);
  // Inserts, or replaces the whole row of that id (kind and body included).
  Result<void> put_item_row(const ItemRow& row);
  // The same for each row in list order, with one statement prepared for them all.
  Result<void> put_item_rows(std::span<const ItemRow> rows);
  // Keeps the body; "no such item to update" when no row has the id.
  Result<void> update_item_meta_row(const ItemMetaRow& row);
  Result<bool> delete_item_row(const ItemId& id);
  Result<bool> item_exists(const ItemId& id);
  Result<std::int64_t> count_items_of_kind(ItemKind kind);

  // Paired devices, ascending by id bytes.
  Result<std::optional<PeerRow>> get_sync_peer_row(const PeerId& id);
  Result<std::vector<PeerRow>> list_sync_peers();
  Result<void> put_sync_peer_row(const PeerRow& row);
  Result<bool> delete_sync_peer_row(const PeerId& id);

  // Merge bases, one per (note, peer).
  Result<std::optional<BaseRow>> get_sync_base_row(const ItemId& note, const PeerId& peer);
  Result<void> put_sync_base_row(const BaseRow& row);
  Result<bool> delete_sync_base_row(const ItemId& note, const PeerId& peer);
  Result<std::uint64_t> delete_sync_bases_of_peer(const PeerId& peer);
  // Ascending by id bytes.
  Result<std::vector<ItemId>> sync_base_notes_of_peer(const PeerId& peer);

  // Device-local view state of a note.
  Result<std::optional<ViewStateRow>> get_view_state_row(const ItemId& note);
  // Every note's, in no set order: one pass for a listing of all notes.
  Result<std::vector<ViewStateRow>> list_view_state_rows();
  Result<void> put_view_state_row(const ViewStateRow& row);
  Result<bool> delete_view_state_row(const ItemId& note);

  // Tombstones. Sequence numbers past 2^63 - 1 are taken as 2^63 - 1.
  Result<void> put_tombstone(const Tombstone& tombstone);
  // Ascending by seq.
  Result<std::vector<Tombstone>> tombstones_since(std::uint64_t seq);
  Result<std::optional<std::uint64_t>> max_tombstone_seq();
  Result<bool> delete_tombstone(const ItemId& item);
  // Deletes every tombstone whose seq is at most `seq`.
  Result<std::uint64_t> prune_tombstones(std::uint64_t seq);

  // The vault's own sync identity, one row.
  Result<std::optional<SealedRow>> get_sync_identity_row();
  Result<void> put_sync_identity_row(const SealedRow& row);

  // Empties sync_bases, sync_tombstones, sync_peers and sync_identity, in that order. On the bare
  // connection each DELETE commits by itself; in a transaction all four go or none.
  Result<void> clear_sync_tables();

  // The passphrase check of a sealed vault, one row; a put replaces it.
  Result<std::optional<SealedRow>> get_key_check_row();
  Result<void> put_key_check_row(const SealedRow& row);
  Result<void> delete_key_check_row();

  // The connection the operations run on; inside a transaction, the borrowed one.
  Connection& connection() { return store_connection(); }

 protected:
  Store() = default;
  Store(const Store&) = default;
  Store& operator=(const Store&) = default;
  ~Store() = default;

 private:
  virtual Connection& store_connection() = 0;
};

}  // namespace tsl::db
