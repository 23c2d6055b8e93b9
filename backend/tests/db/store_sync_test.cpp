/*
 * Checks the tables kept beside the items: peers, bases per note and peer, tombstones, view state,
 * and the single rows for the identity and the key check. Apart from tombstones they share one
 * payload shape, a SealedRow of state, optional nonce and bytes, and differ in their keys.
 * Tombstones carry a sequence number instead, and reading and pruning work by comparing it. Raw
 * SQL plants rows that do not convert, and the last tests settle what clearing removes, what it
 * spares and what a failure halfway leaves behind.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/fixture.h"
#include "db/store.h"

namespace tsl::db {
namespace {

using testing::bytes_of;
using testing::item_id;
using testing::peer_id;
using ::testing::ElementsAre;

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
// 2^63 - 1, the largest integer SQLite can store. It is held unsigned so that kI64Max + 1 below is
// a valid number and not an overflow.
constexpr std::uint64_t kI64Max = std::numeric_limits<std::int64_t>::max();

// Nothing is encrypted in these helpers: the payload is the given text in both, and only the state
// and the nonce differ.
SealedRow plain(std::string_view payload) { return {EncState::Plain, std::nullopt, bytes_of(payload)}; }
SealedRow sealed(std::string_view payload) {
  return {EncState::Sealed, Bytes(24, 7), bytes_of(payload)};
}

// Keeps the order of the listing, so a comparison checks the sorting too.
std::vector<std::uint64_t> seqs(const std::vector<Tombstone>& tombstones) {
  std::vector<std::uint64_t> out;
  for (const auto& t : tombstones) out.push_back(t.seq);
  return out;
}

using SyncTables = testing::VaultTest;

TEST_F(SyncTables, PeersAreKeptReplacedAndListedInByteOrder) {
  // 0x80 after 0x7f: ids compare as unsigned bytes.
  for (std::uint8_t first : {0xff, 0x00, 0x80, 0x7f}) {
    ASSERT_TRUE(db_.put_sync_peer_row({peer_id(first), plain("old")}));
  }
  // A put under a known id replaces the row, so the listing still has four peers.
  ASSERT_TRUE(db_.put_sync_peer_row({peer_id(0x80), sealed("new")}));
  auto peers = db_.list_sync_peers();
  ASSERT_TRUE(peers) << peers.error();
  std::vector<std::uint8_t> order;
  for (const auto& p : *peers) order.push_back(p.id.bytes.front());
  EXPECT_THAT(order, ElementsAre(0x00, 0x7f, 0x80, 0xff));
  EXPECT_EQ(**db_.get_sync_peer_row(peer_id(0x80)), (PeerRow{peer_id(0x80), sealed("new")}));
  EXPECT_TRUE(*db_.delete_sync_peer_row(peer_id(0x80)));
  EXPECT_FALSE(*db_.delete_sync_peer_row(peer_id(0x80)));
  EXPECT_FALSE(db_.get_sync_peer_row(peer_id(0x80))->has_value());
}

TEST_F(SyncTables, BasesAreKeptPerNoteAndPeer) {
  const PeerId p = peer_id(1), q = peer_id(2);
  for (std::uint8_t note : {0xff, 0x00, 0x42}) {
    ASSERT_TRUE(db_.put_sync_base_row({item_id(note), p, plain("base")}));
  }
  // The same note with another peer is a row of its own, because the key is the pair.
  ASSERT_TRUE(db_.put_sync_base_row({item_id(0x42), q, sealed("other peer")}));
  EXPECT_EQ(*db_.sync_base_notes_of_peer(p),
            (std::vector{item_id(0x00), item_id(0x42), item_id(0xff)}));
  EXPECT_EQ(**db_.get_sync_base_row(item_id(0x42), q),
            (BaseRow{item_id(0x42), q, sealed("other peer")}));
  EXPECT_FALSE(db_.get_sync_base_row(item_id(0x00), q)->has_value());
  EXPECT_TRUE(*db_.delete_sync_base_row(item_id(0x42), p));
  EXPECT_FALSE(*db_.delete_sync_base_row(item_id(0x42), p));
  // Peer p started with three bases and one was deleted just above, so two are left to remove. The
  // answer is the number of rows removed, and 0 is not a failure.
  EXPECT_EQ(*db_.delete_sync_bases_of_peer(p), 2u);
  EXPECT_EQ(*db_.delete_sync_bases_of_peer(p), 0u);
  // The base of the other peer for the same note must survive.
  EXPECT_EQ(*db_.sync_base_notes_of_peer(q), std::vector{item_id(0x42)});
}

TEST_F(SyncTables, ViewStateRowsAreKeptPerNote) {
  ASSERT_TRUE(db_.put_view_state_row({item_id(1), sealed("folds")}));
  ASSERT_TRUE(db_.put_view_state_row({item_id(1), sealed("folds 2")}));
  EXPECT_EQ(**db_.get_view_state_row(item_id(1)), (ViewStateRow{item_id(1), sealed("folds 2")}));
  EXPECT_FALSE(db_.get_view_state_row(item_id(2))->has_value());
  EXPECT_TRUE(*db_.delete_view_state_row(item_id(1)));
  EXPECT_FALSE(*db_.delete_view_state_row(item_id(1)));
}

TEST_F(SyncTables, TheIdentityAndTheKeyCheckAreSingleRowsThatAPutReplaces) {
  EXPECT_FALSE(db_.get_sync_identity_row()->has_value());
  EXPECT_FALSE(db_.get_key_check_row()->has_value());
  // The value carries no key, so the second put has to land in the same slot. The counts below
  // rule out that a second row exists and the read merely picked one.
  for (std::string_view payload : {"first", "second"}) {
    ASSERT_TRUE(db_.put_sync_identity_row(sealed(payload)));
    ASSERT_TRUE(db_.put_key_check_row(sealed(payload)));
  }
  EXPECT_EQ(**db_.get_sync_identity_row(), sealed("second"));
  EXPECT_EQ(**db_.get_key_check_row(), sealed("second"));
  EXPECT_EQ(query_int("SELECT count(*) FROM sync_identity"), 1);
  EXPECT_EQ(query_int("SELECT count(*) FROM vault_key_check"), 1);
}

TEST_F(SyncTables, ANonceIsStoredAsGivenWhateverEncSays) {
  // A plain row with a three-byte nonce makes no sense as encryption, yet it comes back as given.
  // The empty payload must be stored as an empty blob, since the column refuses NULL.
  SealedRow odd{EncState::Plain, Bytes(3, 9), Bytes{}};
  ASSERT_TRUE(db_.put_sync_peer_row({peer_id(1), odd}));
  EXPECT_EQ((*db_.get_sync_peer_row(peer_id(1)))->sealed, odd);
  EXPECT_EQ(query_int("SELECT count(*) FROM sync_peers WHERE typeof(payload) = 'blob'"), 1);
}

TEST_F(SyncTables, StoredRowsThatDoNotConvertFailTheRead) {
  // The id with 17 bytes sorts after the good one, so the listing meets a valid row first and
  // still fails as a whole.
  sql("INSERT INTO sync_peers VALUES (x'0122222222222222222222222222222222', 0, NULL, x'00')");
  sql("INSERT INTO sync_peers VALUES (x'00222222222222222222222222222222', 0, NULL, x'00')");
  EXPECT_EQ(db_.list_sync_peers().error(), "stored id has 17 bytes, expected 16");
  sql("DELETE FROM sync_peers WHERE length(id) = 17");
  // This row has two faults, a short id and state 2. The id is converted first, so its error is
  // the one reported.
  sql("INSERT INTO sync_peers VALUES (x'0222222222222222222222222222', 2, NULL, x'00')");
  EXPECT_EQ(db_.list_sync_peers().error(), "stored id has 14 bytes, expected 16");
  // With the id repaired to 16 bytes, the state error behind it appears, in the listing and in the
  // read by id.
  sql("UPDATE sync_peers SET id = x'02222222222222222222222222222222' WHERE id = "
      "x'0222222222222222222222222222'");
  EXPECT_EQ(db_.list_sync_peers().error(), "unrecognized item encryption state: 2");
  EXPECT_EQ(db_.get_sync_peer_row(peer_id(2)).error(), "unrecognized item encryption state: 2");

  // The peer id is valid and equals peer_id(1), so the row is selected. Only the note id, with 15
  // bytes, fails to convert.
  sql("INSERT INTO sync_bases VALUES (x'0011111111111111111111111111ff', x'01222222222222222222222222222222', "
      "0, NULL, x'00')");
  EXPECT_EQ(db_.sync_base_notes_of_peer(peer_id(1)).error(),
            "stored id has 15 bytes, expected 16");
  sql("INSERT INTO note_view_state VALUES (x'01111111111111111111111111111100', 0, NULL, 'text')");
  // Index 2 shows that the read selects enc, nonce and payload but not the key, which the caller
  // already has.
  EXPECT_EQ(db_.get_view_state_row(item_id(1)).error(),
            "Invalid column type Text at index: 2, name: payload");
  // A BLOB column does not convert what it is given, so 42 stays an integer and the nonce cannot
  // be read.
  sql("INSERT INTO sync_identity VALUES (1, 0, 42, x'00')");
  EXPECT_EQ(db_.get_sync_identity_row().error(),
            "Invalid column type Integer at index: 1, name: nonce");
}

TEST_F(SyncTables, TombstonesAreListedBySeqAndAReplacedOneMovesLast) {
  ASSERT_TRUE(db_.put_tombstone({item_id(1), ItemKind::Note, 30}));
  ASSERT_TRUE(db_.put_tombstone({item_id(2), ItemKind::Tag, 10}));
  ASSERT_TRUE(db_.put_tombstone({item_id(3), ItemKind::Snapshot, 20}));
  EXPECT_EQ(*db_.tombstones_since(0),
            (std::vector<Tombstone>{{item_id(2), ItemKind::Tag, 10},
                                    {item_id(3), ItemKind::Snapshot, 20},
                                    {item_id(1), ItemKind::Note, 30}}));
  // An item has at most one tombstone. The new one replaces kind and number, so 10 disappears and
  // the item moves behind 30.
  ASSERT_TRUE(db_.put_tombstone({item_id(2), ItemKind::Template, 40}));
  EXPECT_EQ(*db_.tombstones_since(15),
            (std::vector<Tombstone>{{item_id(3), ItemKind::Snapshot, 20},
                                    {item_id(1), ItemKind::Note, 30},
                                    {item_id(2), ItemKind::Template, 40}}));
  EXPECT_EQ(**db_.max_tombstone_seq(), 40u);
  EXPECT_TRUE(*db_.delete_tombstone(item_id(2)));
  EXPECT_FALSE(*db_.delete_tombstone(item_id(2)));
  // Pruning includes its limit: of the remaining 20 and 30, the one at 20 goes.
  EXPECT_EQ(*db_.prune_tombstones(20), 1u);
  EXPECT_EQ(*db_.prune_tombstones(20), 0u);
  EXPECT_EQ(seqs(*db_.tombstones_since(0)), std::vector<std::uint64_t>{30});
}

TEST_F(SyncTables, SequenceNumbersPastTheSignedRangeAreClamped) {
  EXPECT_FALSE(db_.max_tombstone_seq()->has_value());
  // 2^64 - 1 does not fit and is stored as 2^63 - 1. A plain cast would give -1 and sort the
  // newest tombstone before all the others.
  ASSERT_TRUE(db_.put_tombstone({item_id(1), ItemKind::Note, kU64Max}));
  ASSERT_TRUE(db_.put_tombstone({item_id(2), ItemKind::Note, 5}));
  EXPECT_EQ(query_int("SELECT max(seq) FROM sync_tombstones"),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(**db_.max_tombstone_seq(), kI64Max);
  // seq > 2^63 - 1 selects nothing, even the tombstone stored at the very top.
  EXPECT_TRUE(db_.tombstones_since(kU64Max)->empty());
  EXPECT_TRUE(db_.tombstones_since(kI64Max)->empty());
  // The comparison is strictly greater, so the top tombstone appears only from one below it.
  EXPECT_EQ(seqs(*db_.tombstones_since(kI64Max - 1)), std::vector{kI64Max});
  // The limit 2^63 is clamped to 2^63 - 1 as well, and takes both 5 and the top one.
  EXPECT_EQ(*db_.prune_tombstones(kI64Max + 1), 2u);
  EXPECT_EQ(query_int("SELECT count(*) FROM sync_tombstones"), 0);
}

TEST_F(SyncTables, ATombstoneOfAnUnknownKindFailsTheListingsThatSelectIt) {
  ASSERT_TRUE(db_.put_tombstone({item_id(1), ItemKind::Note, 10}));
  sql("INSERT INTO sync_tombstones VALUES (x'02111111111111111111111111111100', 6, 20)");
  // Each start lies below 20, so the bad row is selected. Starting from 0 also selects the good
  // row at 10, but no partial list is returned.
  for (std::uint64_t since : {0u, 10u, 19u}) {
    SCOPED_TRACE(since);
    EXPECT_EQ(db_.tombstones_since(since).error(), "unrecognized item kind: 6");
  }
  // Starting at 20 leaves the bad row out, and an unselected row is not converted.
  EXPECT_TRUE(db_.tombstones_since(20)->empty());
  sql("INSERT INTO sync_tombstones VALUES (x'031111', 1, 30)");
  EXPECT_EQ(db_.tombstones_since(20).error(), "stored id has 3 bytes, expected 16");
}

TEST_F(SyncTables, ClearingEmptiesTheSyncTablesAndKeepsItemsAndViewState) {
  ASSERT_TRUE(db_.put_item_row(testing::plain_item(item_id(1), ItemKind::Note, "{}", "x")));
  ASSERT_TRUE(db_.put_view_state_row({item_id(1), plain("v")}));
  ASSERT_TRUE(db_.put_key_check_row(sealed("check")));
  ASSERT_TRUE(db_.put_sync_peer_row({peer_id(1), plain("p")}));
  ASSERT_TRUE(db_.put_sync_base_row({item_id(1), peer_id(1), plain("b")}));
  ASSERT_TRUE(db_.put_tombstone({item_id(2), ItemKind::Note, 1}));
  ASSERT_TRUE(db_.put_sync_identity_row(plain("i")));
  ASSERT_TRUE(db_.clear_sync_tables());
  // Counts cannot be negative, so a sum of 0 means that all four tables are empty.
  EXPECT_EQ(query_int("SELECT (SELECT count(*) FROM sync_peers) + (SELECT count(*) FROM "
                      "sync_bases) + (SELECT count(*) FROM sync_tombstones) + (SELECT count(*) "
                      "FROM sync_identity)"),
            0);
  EXPECT_TRUE(*db_.item_exists(item_id(1)));
  EXPECT_TRUE(db_.get_view_state_row(item_id(1))->has_value());
  // The key check is spared too, so clearing sync state does not remove it.
  EXPECT_TRUE(db_.get_key_check_row()->has_value());
}

TEST_F(SyncTables, ClearingOnTheBareConnectionStopsAtItsFirstFailure) {
  ASSERT_TRUE(db_.put_sync_base_row({item_id(1), peer_id(1), plain("b")}));
  ASSERT_TRUE(db_.put_tombstone({item_id(2), ItemKind::Note, 1}));
  ASSERT_TRUE(db_.put_sync_identity_row(plain("i")));
  // Makes the clearing fail in the middle.
  sql("DROP TABLE sync_peers");
  EXPECT_EQ(db_.clear_sync_tables().error(), "no such table: sync_peers");
  // Without a surrounding transaction each DELETE is committed by itself. Bases and tombstones
  // were cleared before the failure, while the identity, which comes after peers, is still there.
  // A caller that needs all or nothing has to open a transaction around the call.
  EXPECT_EQ(query_int("SELECT count(*) FROM sync_bases"), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM sync_tombstones"), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM sync_identity"), 1);
}

}  // namespace
}  // namespace tsl::db
