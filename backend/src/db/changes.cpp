/*
 * Groups row writes on the vault's database into changes that happen whole or not at all. Every
 * public function here hands with_transaction a lambda that works through the Transaction it is
 * given, and a step that fails ends the lambda with its failure, so later steps do not run.
 * tx_delete_note records its one tombstone through record_tombstone; the other item deletions
 * number theirs through put_tombstones. The helpers that take a Store open no transaction of their
 * own and rely on the caller's.
 */
#include "db/changes.h"

#include <vector>

#include "db/tombstones.h"
#include "db/transaction.h"

namespace tsl::db {

namespace {

// Stops at the first row that fails. The rows before it are already written by then, and only the
// caller's transaction takes them back, so pass a Transaction here and not a bare Connection.
Result<void> update_all(Store& store, std::span<const ItemMetaRow> rows) {
  for (const auto& row : rows) {
    if (auto updated = store.update_item_meta_row(row); !updated) return updated;
  }
  return {};
}

// One clock reading for the whole change, then consecutive numbers in list order.
Result<void> put_tombstones(Store& store, std::span<const ItemId> items, ItemKind kind) {
  auto seq = next_tombstone_seq(store);
  if (!seq) return seq.failure();
  // The number is used first and advanced after: a first number of 100 and three items give 100,
  // 101 and 102. An empty list writes nothing.
  for (std::uint64_t next = *seq; const auto& item : items) {
    if (auto put = store.put_tombstone(Tombstone{item, kind, next++}); !put) return put;
  }
  return {};
}

Result<void> delete_with_tombstone(Connection& connection, const ItemId& id, ItemKind kind) {
  return with_transaction(connection, [&](Transaction& tx) -> Result<void> {
    // Only a failure stops the change. Whether a row was really there is not looked at, so an
    // unknown id still goes on to its tombstone.
    if (auto deleted = tx.delete_item_row(id); !deleted) return deleted.failure();
    // A span of one over the caller's id lets a single deletion share the numbering code of the
    // lists.
    return put_tombstones(tx, std::span(&id, 1), kind);
  });
}

}  // namespace

Result<void> tx_put_item(Connection& connection, const ItemRow& row) {
  return with_transaction(connection, [&](Transaction& tx) { return tx.put_item_row(row); });
}

Result<void> tx_put_items(Connection& connection, std::span<const ItemRow> rows) {
  return with_transaction(connection, [&](Transaction& tx) { return tx.put_item_rows(rows); });
}

Result<void> tx_put_note_items(Connection& connection, const std::optional<ItemRow>& snapshot,
                               const ItemRow& note) {
  return with_transaction(connection, [&](Transaction& tx) -> Result<void> {
    if (snapshot) {
      // A snapshot that cannot be written ends the change here, so the note is not saved without
      // the snapshot that was due with it.
      if (auto put = tx.put_item_row(*snapshot); !put) return put;
    }
    return tx.put_item_row(note);
  });
}

// The tombstone is looked up by id alone, which is not compared with row.id: the caller must pass
// the two in agreement.
Result<void> tx_put_item_clear_tombstone(Connection& connection, const ItemRow& row, const ItemId& id) {
  return with_transaction(connection, [&](Transaction& tx) -> Result<void> {
    if (auto put = tx.put_item_row(row); !put) return put;
    if (auto cleared = tx.delete_tombstone(id); !cleared) return cleared.failure();
    return {};
  });
}

Result<void> tx_update_item_metas(Connection& connection, std::span<const ItemMetaRow> rows) {
  return with_transaction(connection, [&](Transaction& tx) { return update_all(tx, rows); });
}

Result<void> tx_delete_note(Connection& connection, const ItemRow& snapshot, std::span<const ItemMetaRow> child_updates,
                            const ItemId& note) {
  return with_transaction(connection, [&](Transaction& tx) -> Result<void> {
    if (auto put = tx.put_item_row(snapshot); !put) return put;
    // The rows arrive with their new meta already made; nothing here works out the new parent. An
    // ItemMetaRow has no body, so the children's bodies are not part of this write.
    if (auto moved = update_all(tx, child_updates); !moved) return moved;
    if (auto deleted = tx.delete_item_row(note); !deleted) return deleted.failure();
    // View state sits in a table of its own with no foreign key to items, so deleting the note's
    // row would not take it along.
    if (auto dropped = tx.delete_view_state_row(note); !dropped) return dropped.failure();
    if (auto recorded = record_tombstone(tx, note, ItemKind::Note); !recorded) {
      return recorded.failure();
    }
    return {};
  });
}

Result<void> tx_delete_note_subtree(Connection& connection, std::span<const ItemRow> snapshots,
                                    std::span<const ItemId> notes) {
  return with_transaction(connection, [&](Transaction& tx) -> Result<void> {
    if (auto put = tx.put_item_rows(snapshots); !put) return put;
    // Without notes the snapshots are still kept, and no tombstone number is asked for.
    if (notes.empty()) return {};
    for (const auto& note : notes) {
      if (auto deleted = tx.delete_item_row(note); !deleted) return deleted.failure();
    }
    return put_tombstones(tx, notes, ItemKind::Note);
  });
}

Result<void> tx_delete_tag_item(Connection& connection, const ItemId& tag) {
  return delete_with_tombstone(connection, tag, ItemKind::Tag);
}

Result<void> tx_delete_template_item(Connection& connection, const ItemId& template_id) {
  return delete_with_tombstone(connection, template_id, ItemKind::Template);
}

Result<std::uint64_t> tx_delete_snapshot_items(Connection& connection, std::span<const ItemId> snapshots) {
  return with_transaction(connection, [&](Transaction& tx) -> Result<std::uint64_t> {
    // Holds the ids whose rows were really removed. Tombstones wait until the loop is done, so
    // that missing ids leave no gaps: of A, B and C with B missing, A and C get n and n+1, and the
    // answer is 2.
    std::vector<ItemId> deleted;
    for (const auto& id : snapshots) {
      auto existed = tx.delete_item_row(id);
      if (!existed) return existed.failure();
      // An id listed twice counts once, since its row is gone by the second attempt.
      if (*existed) deleted.push_back(id);
    }
    if (deleted.empty()) return std::uint64_t{0};
    if (auto put = put_tombstones(tx, deleted, ItemKind::Snapshot); !put) {
      return put.failure();
    }
    return static_cast<std::uint64_t>(deleted.size());
  });
}

Result<void> tx_put_sync_peer(Connection& connection, const PeerRow& row) {
  return with_transaction(connection, [&](Transaction& tx) { return tx.put_sync_peer_row(row); });
}

Result<void> tx_put_sync_identity(Connection& connection, const SealedRow& row) {
  return with_transaction(connection,
                          [&](Transaction& tx) { return tx.put_sync_identity_row(row); });
}

Result<bool> tx_delete_sync_base(Connection& connection, const ItemId& note, const PeerId& peer) {
  return with_transaction(connection,
                          [&](Transaction& tx) { return tx.delete_sync_base_row(note, peer); });
}

Result<bool> tx_remove_sync_peer(Connection& connection, const PeerId& peer) {
  return with_transaction(connection, [&](Transaction& tx) -> Result<bool> {
    auto removed = tx.delete_sync_peer_row(peer);
    if (!removed) return removed;
    // Runs whatever the peer row's deletion answered, so leftover bases are cleared too. The
    // number of bases is dropped; the caller gets the answer about the peer row.
    if (auto bases = tx.delete_sync_bases_of_peer(peer); !bases) return bases.failure();
    return removed;
  });
}

Result<std::uint64_t> tx_prune_tombstones(Connection& connection, std::uint64_t seq) {
  return with_transaction(connection, [&](Transaction& tx) { return tx.prune_tombstones(seq); });
}

Result<void> tx_clear_sync_state(Connection& connection) {
  return with_transaction(connection, [&](Transaction& tx) { return tx.clear_sync_tables(); });
}

}  // namespace tsl::db
