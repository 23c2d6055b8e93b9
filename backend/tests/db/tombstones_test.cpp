/*
 * Tests how a deletion gets its sequence number: the clock in nanoseconds, or one more than the
 * largest stored number if the clock has not passed it. The pure rule is checked with fixed
 * values, then recording is checked against a real table. Together they show that numbers keep
 * rising even when the clock lags.
 */
#include "db/tombstones.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "db/fixture.h"

namespace tsl::db {
namespace {

using testing::item_id;

TEST(NextTombstoneSeq, IsTheClockUnlessTheLargestStoredSeqHasCaughtUp) {
  struct Case {
    std::optional<std::uint64_t> largest;
    std::uint64_t now;
    std::uint64_t seq;
  };
  const Case cases[] = {
      {std::nullopt, 1000, 1000},  // empty table: the clock
      {500, 1000, 1000},           // clock ahead
      {999, 1000, 1000},           // largest + 1 equals the clock
      {1000, 1000, 1001},          // clock at the largest
      {5000, 1000, 5001},          // clock behind
      {std::nullopt, 0, 0},        // clock before 1970, empty table
      {7, 0, 8},                   // clock before 1970
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(next_tombstone_seq(c.largest, c.now), c.seq);
  }
}

using RecordTombstone = testing::VaultTest;

TEST_F(RecordTombstone, NumbersByTheWallClockOnAnEmptyTable) {
  // Two clock readings bracket the call, since the exact number cannot be predicted.
  const std::uint64_t before = now_unix_nanos();
  auto seq = record_tombstone(db_, item_id(1), ItemKind::Note);
  const std::uint64_t after = now_unix_nanos();
  ASSERT_TRUE(seq) << seq.error();
  EXPECT_GE(*seq, before);
  EXPECT_LE(*seq, after);
  EXPECT_EQ(*db_.tombstones_since(0), (std::vector<Tombstone>{{item_id(1), ItemKind::Note, *seq}}));
}

TEST_F(RecordTombstone, FollowsTheLargestSeqWhenTheClockLagsAndReplacesTheItemsOldOne) {
  // 10^15 nanoseconds, about eleven and a half days ahead, so the clock cannot catch up during the
  // test.
  const std::uint64_t ahead = now_unix_nanos() + 1'000'000'000'000'000;
  ASSERT_TRUE(db_.put_tombstone({item_id(1), ItemKind::Tag, ahead}));
  // This item's old number 1 must vanish, leaving two rows and not three.
  ASSERT_TRUE(db_.put_tombstone({item_id(2), ItemKind::Note, 1}));
  auto seq = record_tombstone(db_, item_id(2), ItemKind::Snapshot);
  ASSERT_TRUE(seq);
  EXPECT_EQ(*seq, ahead + 1);
  EXPECT_EQ(*db_.tombstones_since(0), (std::vector<Tombstone>{{item_id(1), ItemKind::Tag, ahead},
                                                              {item_id(2), ItemKind::Snapshot, ahead + 1}}));
}

TEST_F(RecordTombstone, WritesNothingWhenTheLargestSeqCannotBeRead) {
  // An INTEGER column keeps text that is not a number, and SQLite ranks text above integers, so
  // MAX(seq) returns it.
  sql("INSERT INTO sync_tombstones VALUES (x'09', 1, 'not a number')");
  EXPECT_EQ(record_tombstone(db_, item_id(1), ItemKind::Note).error(),
            "Invalid column type Text at index: 0, name: MAX(seq)");
  EXPECT_EQ(query_int("SELECT count(*) FROM sync_tombstones"), 1);
}

}  // namespace
}  // namespace tsl::db
