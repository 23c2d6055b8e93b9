/*
 * Checks the tx_ functions, each of which makes one change to the vault as a single transaction.
 * The tests set up rows directly through the connection, run one change, then read items, view
 * state, sync rows and tombstones back to see what was written, removed or left alone. Two themes
 * recur: a failure partway leaves the stored rows as they were, and tombstones get rising sequence
 * numbers that follow list order. The fixture opens a new vault file for each test, so ids can be
 * reused freely between them.
 */
#include "db/changes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/clock.h"
#include "db/fixture.h"

namespace tsl::db {
namespace {

using testing::bytes_of;
using testing::item_id;
using testing::meta_of;
using testing::peer_id;
using testing::plain_item;
using testing::StatementLog;
using ::testing::ElementsAre;

const ItemId kNote = item_id(0x10);
const ItemId kChild1 = item_id(0x21);
const ItemId kChild2 = item_id(0x22);
const ItemId kSnapshot = item_id(0x30);

class Changes : public testing::VaultTest {
 protected:
  // A note with two children, a view state and nothing else.
  void seed_note_with_children() {
    // The three rows are equal in kind and meta; that two of them are children is told only by the
    // meta text, which these functions store as plain bytes.
    for (const auto& id : {kNote, kChild1, kChild2}) {
      ASSERT_TRUE(db_.put_item_row(plain_item(id, ItemKind::Note, "under note", "text")));
    }
    ASSERT_TRUE(db_.put_view_state_row({kNote, {EncState::Plain, std::nullopt, bytes_of("v")}}));
  }

  // Reads from sequence 0 exclusive, in ascending sequence order, so the tests can compare
  // positions in the result directly.
  std::vector<Tombstone> tombstones() { return *db_.tombstones_since(0); }

  std::vector<ItemId> ids_in_write_order() {
    // SQLite gives a newly inserted row a rowid above the largest one in the table, so sorting by
    // rowid recovers the order of insertion, whatever the ids are.
    auto stmt = db_.prepare("SELECT id FROM items ORDER BY rowid");
    std::vector<ItemId> out;
    while (*stmt->step()) {
      ItemId id;
      auto stored = *stmt->column_blob(0);
      std::copy(stored.begin(), stored.end(), id.bytes.begin());
      out.push_back(id);
    }
    return out;
  }

  // The child rows moved under the note's parent; the second one, when `break_second`, names an
  // item that does not exist.
  std::vector<ItemMetaRow> moved_children(bool break_second) {
    // These rows carry no body, so applying them changes the meta and leaves the stored text in
    // place. The valid child comes first on purpose: its update has already succeeded when the
    // missing id 0x99 fails, which gives the rollback something to undo.
    return {meta_of(plain_item(kChild1, ItemKind::Note, "under parent")),
            meta_of(plain_item(break_second ? item_id(0x99) : kChild2, ItemKind::Note,
                               "under parent"))};
  }
};

std::vector<std::uint64_t> seqs(const std::vector<Tombstone>& tombstones) {
  std::vector<std::uint64_t> out;
  for (const auto& t : tombstones) out.push_back(t.seq);
  return out;
}

TEST_F(Changes, PuttingNoItemsStillBeginsAndCommits) {
  StatementLog log(db_);
  ASSERT_TRUE(tx_put_items(db_, {}));
  // The log is checked before the count below runs, because that SELECT goes over the same
  // connection and would be recorded too.
  EXPECT_THAT(log.statements(), ElementsAre("BEGIN DEFERRED", "COMMIT"));
  EXPECT_EQ(query_int("SELECT count(*) FROM items"), 0);
}

TEST_F(Changes, ABatchOfItemsIsWrittenInListOrder) {
  // The ids descend, 3 then 1, so a write order sorted by id would not pass.
  const std::vector rows = {plain_item(item_id(3), ItemKind::Blob, "{}", "png"),
                            plain_item(item_id(1), ItemKind::Tag, "{}")};
  ASSERT_TRUE(tx_put_items(db_, rows));
  EXPECT_THAT(ids_in_write_order(), ElementsAre(item_id(3), item_id(1)));
}

TEST_F(Changes, TheCheckpointSnapshotIsWrittenBeforeTheNote) {
  ASSERT_TRUE(tx_put_note_items(db_, std::nullopt, plain_item(kNote, ItemKind::Note, "{}", "v1")));
  EXPECT_THAT(ids_in_write_order(), ElementsAre(kNote));
  // Emptying the table keeps the second half independent of the row written by the first.
  sql("DELETE FROM items");
  // The snapshot's id, 0x30, is above the note's, 0x10, so finding it first shows the write order
  // and not an order by id.
  ASSERT_TRUE(tx_put_note_items(db_, plain_item(kSnapshot, ItemKind::Snapshot, "{}", "v1"),
                                plain_item(kNote, ItemKind::Note, "{}", "v2")));
  EXPECT_THAT(ids_in_write_order(), ElementsAre(kSnapshot, kNote));
}

TEST_F(Changes, AReceivedNoteLosesItsTombstone) {
  ASSERT_TRUE(db_.put_tombstone({kNote, ItemKind::Note, 5}));
  ASSERT_TRUE(tx_put_item_clear_tombstone(db_, plain_item(kNote, ItemKind::Note, "{}", "x"), kNote));
  EXPECT_TRUE(*db_.item_exists(kNote));
  EXPECT_TRUE(tombstones().empty());
}

TEST_F(Changes, OneMissingItemUndoesEveryMetaUpdateOfTheList) {
  seed_note_with_children();
  // The first child is updated before the second is found missing, so reading "under note" from
  // the first child afterwards proves a rollback.
  auto updated = tx_update_item_metas(db_, moved_children(/*break_second=*/true));
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error(), "no such item to update");
  EXPECT_EQ((*db_.get_item_meta_row(kChild1))->meta, bytes_of("under note"));
  ASSERT_TRUE(tx_update_item_metas(db_, moved_children(/*break_second=*/false)));
  EXPECT_EQ((*db_.get_item_meta_row(kChild2))->meta, bytes_of("under parent"));
}

TEST_F(Changes, DeletingANoteKeepsTheSnapshotMovesTheChildrenAndRecordsATombstone) {
  seed_note_with_children();
  // Taken before the deletion as a lower bound: with no tombstones stored yet, the new sequence
  // number comes from the clock.
  const std::uint64_t before = now_unix_nanos();
  ASSERT_TRUE(
      tx_delete_note(db_, plain_item(kSnapshot, ItemKind::Snapshot, "{}", "last text"), moved_children(false), kNote));
  EXPECT_FALSE(*db_.item_exists(kNote));
  EXPECT_FALSE(db_.get_view_state_row(kNote)->has_value());
  EXPECT_TRUE(*db_.item_exists(kSnapshot));
  EXPECT_EQ((*db_.get_item_meta_row(kChild2))->meta, bytes_of("under parent"));
  auto stones = tombstones();
  ASSERT_EQ(stones.size(), 1u);
  EXPECT_EQ(stones[0].item, kNote);
  EXPECT_EQ(stones[0].kind, ItemKind::Note);
  EXPECT_GE(stones[0].seq, before);
}

TEST_F(Changes, ADeletionWhoseSecondChildUpdateFailsChangesNothing) {
  seed_note_with_children();
  // Expects the whole deletion to be undone, not just the list of moves: no snapshot stays behind,
  // the note and its view state are still there, and no tombstone tells peers of a deletion that
  // did not happen.
  auto deleted = tx_delete_note(db_, plain_item(kSnapshot, ItemKind::Snapshot, "{}", "last text"),
                                moved_children(true), kNote);
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error(), "no such item to update");
  EXPECT_FALSE(*db_.item_exists(kSnapshot));
  EXPECT_EQ((*db_.get_item_meta_row(kChild1))->meta, bytes_of("under note"));
  EXPECT_TRUE(*db_.item_exists(kNote));
  EXPECT_TRUE(db_.get_view_state_row(kNote)->has_value());
  EXPECT_TRUE(tombstones().empty());
}

TEST_F(Changes, DeletingASubtreeNumbersItsTombstonesConsecutivelyInListOrder) {
  seed_note_with_children();
  const std::vector snapshots = {plain_item(kSnapshot, ItemKind::Snapshot, "{}", "s")};
  // The parent stands between its children and the ids are unsorted (0x22, 0x10, 0x21), so the
  // numbering can match only by following the list.
  const std::vector notes = {kChild2, kNote, kChild1};
  ASSERT_TRUE(tx_delete_note_subtree(db_, snapshots, notes));
  auto stones = tombstones();
  ASSERT_EQ(stones.size(), 3u);
  const std::uint64_t s = stones[0].seq;
  // The first number depends on the clock, so the others are checked relative to it: s, s + 1, s +
  // 2.
  EXPECT_EQ(stones, (std::vector<Tombstone>{{kChild2, ItemKind::Note, s},
                                            {kNote, ItemKind::Note, s + 1},
                                            {kChild1, ItemKind::Note, s + 2}}));
  EXPECT_EQ(*db_.count_items_of_kind(ItemKind::Note), 0);
  // View state of notes deleted with their subtree stays.
  EXPECT_TRUE(db_.get_view_state_row(kNote)->has_value());
}

TEST_F(Changes, ASubtreeWithoutNotesWritesOnlyItsSnapshots) {
  const std::vector snapshots = {plain_item(kSnapshot, ItemKind::Snapshot, "{}", "s")};
  ASSERT_TRUE(tx_delete_note_subtree(db_, snapshots, {}));
  EXPECT_TRUE(*db_.item_exists(kSnapshot));
  EXPECT_TRUE(tombstones().empty());
}

TEST_F(Changes, OnlySnapshotsThatExistedAreCountedAndTombstoned) {
  const std::vector ids = {item_id(1), item_id(2), item_id(3)};
  // None of the three ids is stored yet, so the call succeeds with a count of 0 and leaves no
  // trace.
  EXPECT_EQ(*tx_delete_snapshot_items(db_, ids), 0u);
  EXPECT_TRUE(tombstones().empty());

  // The middle id stays missing. It must not use up a sequence number either: the two tombstones
  // are s and s + 1, not s and s + 2.
  for (const auto& id : {ids[0], ids[2]}) {
    ASSERT_TRUE(db_.put_item_row(plain_item(id, ItemKind::Snapshot, "{}", "s")));
  }
  EXPECT_EQ(*tx_delete_snapshot_items(db_, ids), 2u);
  auto stones = tombstones();
  ASSERT_EQ(stones.size(), 2u);
  const std::uint64_t s = stones[0].seq;
  EXPECT_EQ(stones, (std::vector<Tombstone>{{ids[0], ItemKind::Snapshot, s},
                                            {ids[2], ItemKind::Snapshot, s + 1}}));
}

TEST_F(Changes, TagsAndTemplatesAreTombstonedEvenWhenNoItemHadTheId) {
  // No item 4 was ever stored, yet the deletion succeeds and still leaves a tombstone, unlike the
  // snapshot deletion above, which skips missing ids.
  ASSERT_TRUE(tx_delete_tag_item(db_, item_id(4)));
  ASSERT_TRUE(db_.put_item_row(plain_item(item_id(5), ItemKind::Template, "{}")));
  ASSERT_TRUE(tx_delete_template_item(db_, item_id(5)));
  EXPECT_FALSE(*db_.item_exists(item_id(5)));
  auto stones = tombstones();
  ASSERT_EQ(stones.size(), 2u);
  EXPECT_EQ(stones[0].kind, ItemKind::Tag);
  EXPECT_EQ(stones[1].kind, ItemKind::Template);
  EXPECT_GT(stones[1].seq, stones[0].seq);
}

TEST_F(Changes, ANewTombstoneFollowsStoredOnesWhenTheClockLags) {
  // The stored number lies 10^15 nanoseconds ahead, about eleven and a half days, far more than
  // the test can take to run. Taking the clock's value alone would put the new tombstone before
  // the stored one, and a reader asking for numbers after the stored one would miss it. The
  // expected number is therefore the stored one plus 1.
  const std::uint64_t ahead = now_unix_nanos() + 1'000'000'000'000'000;
  ASSERT_TRUE(db_.put_tombstone({item_id(1), ItemKind::Note, ahead}));
  ASSERT_TRUE(tx_delete_tag_item(db_, item_id(2)));
  EXPECT_EQ(seqs(tombstones()), (std::vector{ahead, ahead + 1}));
}

TEST_F(Changes, RemovingAPeerTakesItsBasesEvenWhenThePeerRowIsGone) {
  const SealedRow row{EncState::Plain, std::nullopt, bytes_of("x")};
  ASSERT_TRUE(tx_put_sync_peer(db_, {peer_id(1), row}));
  ASSERT_TRUE(db_.put_sync_base_row({kNote, peer_id(1), row}));
  ASSERT_TRUE(db_.put_sync_base_row({kNote, peer_id(2), row}));
  ASSERT_TRUE(db_.put_sync_base_row({kChild1, peer_id(2), row}));
  // The result tells whether a peer row was deleted, not whether bases were. Peer 2 never had a
  // row, so its removal below answers false, though its two bases go as well.
  EXPECT_TRUE(*tx_remove_sync_peer(db_, peer_id(1)));
  EXPECT_TRUE(db_.sync_base_notes_of_peer(peer_id(1))->empty());
  EXPECT_FALSE(*tx_remove_sync_peer(db_, peer_id(2)));
  EXPECT_TRUE(db_.sync_base_notes_of_peer(peer_id(2))->empty());
}

TEST_F(Changes, SyncRowsAreWrittenAndDeletedEachInATransaction) {
  const SealedRow row{EncState::Sealed, Bytes(24, 3), bytes_of("identity")};
  ASSERT_TRUE(tx_put_sync_identity(db_, row));
  // The outer dereference unwraps the result of the read, the inner one the optional row.
  EXPECT_EQ(**db_.get_sync_identity_row(), row);
  ASSERT_TRUE(db_.put_sync_base_row({kNote, peer_id(1), row}));
  EXPECT_TRUE(*tx_delete_sync_base(db_, kNote, peer_id(1)));
  // The second deletion finds nothing, which is a false answer and not an error.
  EXPECT_FALSE(*tx_delete_sync_base(db_, kNote, peer_id(1)));
}

TEST_F(Changes, PruningPastTheSignedRangeDeletesEveryTombstone) {
  ASSERT_TRUE(db_.put_tombstone({item_id(1), ItemKind::Note, 1}));
  ASSERT_TRUE(db_.put_tombstone({item_id(2), ItemKind::Note, std::numeric_limits<std::uint64_t>::max()}));
  // The bound is inclusive, as sequence 1 goes with bound 1. The other tombstone must survive this
  // call: had its maximal unsigned number been stored as a signed -1, it would count as below the
  // bound and be deleted here too, making the result 2.
  EXPECT_EQ(*tx_prune_tombstones(db_, 1), 1u);
  EXPECT_EQ(*tx_prune_tombstones(db_, std::numeric_limits<std::uint64_t>::max()), 1u);
  EXPECT_TRUE(tombstones().empty());
}

TEST_F(Changes, ForgettingSyncStateKeepsNotesAndTheirViewState) {
  seed_note_with_children();
  const SealedRow row{EncState::Plain, std::nullopt, bytes_of("x")};
  ASSERT_TRUE(tx_put_sync_peer(db_, {peer_id(1), row}));
  ASSERT_TRUE(db_.put_sync_base_row({kNote, peer_id(1), row}));
  ASSERT_TRUE(tx_put_sync_identity(db_, row));
  // No such tag exists, but the call still leaves a tombstone, which gives the clearing below one
  // to remove.
  ASSERT_TRUE(tx_delete_tag_item(db_, item_id(9)));
  ASSERT_TRUE(tx_clear_sync_state(db_));
  EXPECT_TRUE(db_.list_sync_peers()->empty());
  EXPECT_TRUE(db_.sync_base_notes_of_peer(peer_id(1))->empty());
  EXPECT_FALSE(db_.get_sync_identity_row()->has_value());
  EXPECT_TRUE(tombstones().empty());
  EXPECT_EQ(*db_.count_items_of_kind(ItemKind::Note), 3);
  EXPECT_TRUE(db_.get_view_state_row(kNote)->has_value());
}

TEST_F(Changes, ForgettingSyncStateIsAllOrNothing) {
  const SealedRow row{EncState::Plain, std::nullopt, bytes_of("x")};
  ASSERT_TRUE(db_.put_sync_base_row({kNote, peer_id(1), row}));
  ASSERT_TRUE(tx_delete_tag_item(db_, item_id(9)));
  // With this table gone, a part of the clearing has to fail. The base and the tombstone stored
  // above must then both still be there, whichever table is cleared first.
  sql("DROP TABLE sync_peers");
  EXPECT_EQ(tx_clear_sync_state(db_).error(), "no such table: sync_peers");
  EXPECT_EQ(db_.sync_base_notes_of_peer(peer_id(1))->size(), 1u);
  EXPECT_EQ(tombstones().size(), 1u);
}

}  // namespace
}  // namespace tsl::db
