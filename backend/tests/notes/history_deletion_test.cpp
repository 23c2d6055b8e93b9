/*
 * Checks the commands that delete snapshots one by one, by list or by whole history, and the sweep
 * of image blobs. Tests build histories and blobs directly in the vault, run a command, and then
 * look at three traces: the remaining items, the tombstones, and the snapshots still listed for a
 * history. Each removed snapshot must leave one tombstone, and a blob must go once no snapshot
 * links to it. Ids that name nothing, or something other than a snapshot, must change nothing.
 */
#include "notes/history_deletion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blobs/blobs.h"
#include "fixture.h"
#include "notes/history_commands.h"
#include "notes/tags.h"
#include "notes/templates.h"

namespace tsl::notes {
namespace {

using testing::hex;
using testing::id_of;
using testing::note_meta;
using testing::NotesTest;
using testing::snapshot_meta;
using vault::SnapshotKind;
using Ids = std::vector<std::string>;

class DeletionTest : public NotesTest {
 protected:
  DeletionTest() { install(); }

  // Snapshot n of `history`, created at minute n; `blob` goes into its stored list of links.
  std::string snap(std::uint8_t n, const std::string& history, SnapshotKind kind, std::string blob = {}) {
    // The same n gives the minute, the sequence number and the id, so a test must not use an n
    // twice in one vault.
    auto meta = snapshot_meta(history, fmt::format("2024-05-01T10:{:02}:00Z", n), n, kind);
    if (!blob.empty()) meta.blobs.push_back(std::move(blob));
    put_snapshot(id_of(n, 0x22), meta);
    return hex(n, 0x22);
  }

  // Stores an image blob that nothing links to yet and returns its id. The next deletion would
  // sweep it, so tests link it through snap() first.
  std::string blob(std::string_view bytes) {
    std::string id;
    with_vault([&](vault::Vault& vault) {
      auto stored = blobs::store_blob(vault, testing::bytes_of(bytes), "image/png");
      ASSERT_TRUE(stored) << stored.error();
      id = *stored;
    });
    return id;
  }

  bool exists(std::string_view id) {
    bool found = false;
    // Asks for the item whatever its kind, so this serves for notes, snapshots and blobs alike.
    with_vault([&](vault::Vault& vault) { found = vault.connection().item_exists(parse_item_id(id).value()).value(); });
    return found;
  }

  std::vector<db::Tombstone> tombstones() {
    std::vector<db::Tombstone> all;
    with_vault([&](vault::Vault& vault) { all = vault.connection().tombstones_since(0).value(); });
    return all;
  }

  Ids history(std::string_view history_id) {
    Ids ids;
    // The result is kept in a variable because the loop walks a list inside it; looping over the
    // value of a temporary could leave the loop with a destroyed list.
    const auto snapshots = get_note_snapshots(state(), history_id);
    for (const Snapshot& s : snapshots.value()) ids.push_back(s.id);
    return ids;
  }
};

TEST(DeletionNoVault, AnEmptyListAnswersZeroWithoutAVault) {
  tsl::testing::TempDir dir;
  AppState state(dir / "v.vault", dir / "config.json");
  // An empty list is answered before the vault is looked for; a single id is enough to get the
  // no-vault error.
  EXPECT_EQ(delete_history_snapshots(state, Ids{}).value(), 0);
  EXPECT_EQ(delete_history_snapshots(state, Ids{hex(1)}).error(), testing::kNoVault);
  EXPECT_EQ(delete_note_snapshot(state, hex(1)).error(), testing::kNoVault);
  EXPECT_EQ(delete_all_note_snapshots(state, hex(1)).error(), testing::kNoVault);
  EXPECT_EQ(gc_note_blobs(state).error(), testing::kNoVault);
}

TEST_F(DeletionTest, EachRemovedSnapshotLeavesOneTombstone) {
  const std::string a = snap(1, hex(1), SnapshotKind::Manual);
  // This is the only deletion snapshot of a history without a note. The cleanup preview would keep
  // it, but the deletion itself removes whatever snapshot it is given.
  const std::string b = snap(2, hex(1), SnapshotKind::Deletion);
  const std::string kept = snap(3, hex(1), SnapshotKind::Manual);
  // The repeated id counts once, the missing one not at all.
  EXPECT_EQ(delete_history_snapshots(state(), Ids{a, b, a, hex(9)}).value(), 2);
  EXPECT_EQ(history(hex(1)), Ids{kept});
  const auto all = tombstones();
  ASSERT_EQ(all.size(), 2u);
  for (const db::Tombstone& t : all) EXPECT_EQ(t.kind, ItemKind::Snapshot);
  // The two removals take consecutive sequence numbers, with none spent on the repeated or the
  // missing id.
  EXPECT_EQ(all[1].seq, all[0].seq + 1);
  // Deleting again finds nothing, so it counts 0 and adds no second tombstone.
  EXPECT_EQ(delete_history_snapshots(state(), Ids{a}).value(), 0);
  EXPECT_EQ(tombstones().size(), 2u);
}

TEST_F(DeletionTest, AMalformedIdDeletesNothing) {
  const std::string a = snap(1, hex(1), SnapshotKind::Manual);
  // The good id comes first in the list, so its snapshot would be gone if ids were checked and
  // deleted one at a time.
  EXPECT_EQ(delete_history_snapshots(state(), Ids{a, "xyz"}).error(), "item id must be 32 hex characters, got 3");
  EXPECT_EQ(delete_note_snapshot(state(), "xyz").error(), "item id must be 32 hex characters, got 3");
  EXPECT_TRUE(exists(a));
  EXPECT_TRUE(tombstones().empty());
}

TEST_F(DeletionTest, OneSnapshotIsDeletedOrNotFound) {
  // A conflict snapshot, which the cleanup leaves alone, can still be deleted by its own id.
  const std::string a = snap(1, hex(1), SnapshotKind::Conflict);
  EXPECT_EQ(delete_note_snapshot(state(), hex(9)).error(), "Snapshot not found");
  ASSERT_TRUE(delete_note_snapshot(state(), a));
  EXPECT_FALSE(exists(a));
  ASSERT_EQ(tombstones().size(), 1u);
  EXPECT_EQ(tombstones()[0].kind, ItemKind::Snapshot);
  EXPECT_EQ(delete_note_snapshot(state(), a).error(), "Snapshot not found");
}

TEST_F(DeletionTest, AWholeHistoryGoesWithEveryKindButTheNoteStays) {
  put_note(id_of(1), note_meta("Live"));
  // Casts the numbers 0 to 3, so the four snapshots have four different kinds.
  for (std::uint8_t n = 1; n <= 4; ++n) snap(n, hex(1), static_cast<SnapshotKind>(n - 1));
  const std::string other = snap(5, hex(2), SnapshotKind::Manual);
  ASSERT_TRUE(delete_all_note_snapshots(state(), hex(1)));
  EXPECT_TRUE(history(hex(1)).empty());
  EXPECT_EQ(tombstones().size(), 4u);
  EXPECT_TRUE(exists(hex(1)));
  EXPECT_TRUE(exists(other));
  // The history id isn't parsed as an item id: a text that isn't hex simply matches no snapshot,
  // and the command succeeds without adding a tombstone.
  ASSERT_TRUE(delete_all_note_snapshots(state(), "no such history"));
  EXPECT_EQ(tombstones().size(), 4u);
}

TEST_F(DeletionTest, EveryDeletionSweepsTheBlobsNothingLinksAnyMore) {
  const std::string one = blob("one");
  const std::string two = blob("two");
  const std::string three = blob("three");
  const std::string shared = blob("shared");
  const std::string a = snap(1, hex(7), SnapshotKind::Manual, one);
  const std::string b = snap(2, hex(7), SnapshotKind::Manual, two);
  snap(3, hex(8), SnapshotKind::Deletion, three);
  // This blob is linked from two histories, so removing history 8 takes away only one of its
  // links.
  snap(4, hex(8), SnapshotKind::Deletion, shared);
  snap(5, hex(9), SnapshotKind::Manual, shared);

  ASSERT_TRUE(delete_note_snapshot(state(), a));
  EXPECT_FALSE(exists(one));
  // Snapshot b still links to this blob, so the sweep after the first deletion must spare it.
  EXPECT_TRUE(exists(two));
  EXPECT_EQ(delete_history_snapshots(state(), Ids{b}).value(), 1);
  EXPECT_FALSE(exists(two));
  ASSERT_TRUE(delete_all_note_snapshots(state(), hex(8)));
  EXPECT_FALSE(exists(three));
  EXPECT_TRUE(exists(shared));
  // History 8 is gone. History 9 has no note either, but its one snapshot is a manual one, so it
  // isn't listed as deleted.
  EXPECT_TRUE(get_deleted_note_histories(state()).value().empty());
}

TEST_F(DeletionTest, CollectingBlobsSweepsTheWholeVault) {
  // Its id is dropped because no snapshot will link to it. It is the 1 in the first count, and the
  // second run finds nothing left.
  blob("orphan");
  const std::string linked = blob("linked");
  snap(1, hex(1), SnapshotKind::Manual, linked);
  EXPECT_EQ(gc_note_blobs(state()).value(), 1);
  EXPECT_EQ(gc_note_blobs(state()).value(), 0);
  EXPECT_TRUE(exists(linked));
}

// A stale id that names a note must not remove it without its deletion snapshot, nor send a
// tombstone of the wrong kind to paired devices.
TEST_F(DeletionTest, ANoteIdGivenToAnyDeletionLeavesTheNoteAndItsHistory) {
  put_note(id_of(1), note_meta("Live"), "text");
  const std::string snapshot = snap(1, hex(1), SnapshotKind::Manual);
  // The commands answer differently although none removes anything: the single deletion reports an
  // error, the list counts 0, and the tag and template deletions succeed.
  EXPECT_EQ(delete_note_snapshot(state(), hex(1)).error(), "Snapshot not found");
  EXPECT_EQ(delete_history_snapshots(state(), Ids{hex(1)}).value(), 0);
  EXPECT_TRUE(delete_tag(state(), hex(1)));
  EXPECT_TRUE(delete_template(state(), hex(1)));
  EXPECT_TRUE(exists(hex(1)));
  EXPECT_EQ(stored_meta(id_of(1)).title, "Live");
  EXPECT_EQ(history(hex(1)), Ids{snapshot});
  EXPECT_TRUE(tombstones().empty());
}

}  // namespace
}  // namespace tsl::notes
