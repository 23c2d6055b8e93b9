/*
 * Checks which snapshots a history cleanup would select, without deleting them, and the totals it
 * reports. Tests store snapshots directly in the vault, ask for a preview with a cutoff, a list of
 * live histories and a switch for deleted ones, and compare the selected ids in order. Whether a
 * history is live depends on a note with its id being stored, so put_note decides which rules
 * apply. One test passes the selection on to the real deletion and previews again, to show that
 * nothing more is then left to select.
 */
#include "notes/history_cleanup.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "json/record.h"
#include "notes/history_commands.h"
#include "notes/history_deletion.h"

namespace tsl::notes {
namespace {

using testing::hex;
using testing::id_of;
using testing::note_meta;
using testing::NotesTest;
using testing::snapshot_meta;
using vault::SnapshotKind;
using Ids = std::vector<std::string>;

constexpr std::string_view kInvalidCutoff = "Invalid history cleanup cutoff";

class CleanupTest : public NotesTest {
 protected:
  CleanupTest() { install(); }

  // Snapshot n of `history`, created at minute n of one day.
  std::string snap(std::uint8_t n, const std::string& history, SnapshotKind kind) {
    // The minute is padded to two digits so that the created texts sort in the order of n, which
    // must stay below 60. The fill 0x22 keeps snapshot ids apart from note ids, which use 0x11.
    put_snapshot(id_of(n, 0x22), snapshot_meta(history, fmt::format("2024-05-01T10:{:02}:00Z", n), n, kind));
    return hex(n, 0x22);
  }

  // A fatal assertion can't be used in a function that returns a value, so a failure is recorded
  // and an empty preview returned, which lets the calling test go on without reading a missing
  // answer.
  HistoryCleanupPreview preview(std::optional<std::string_view> cutoff, const Ids& histories, bool include_deleted) {
    auto answer = preview_history_cleanup(state(), cutoff, histories, include_deleted);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? *answer : HistoryCleanupPreview{};
  }

  Ids chosen(std::optional<std::string_view> cutoff, const Ids& histories, bool include_deleted) {
    return preview(cutoff, histories, include_deleted).snapshot_ids;
  }
};

// The cutoff is malformed as well, so the answer shows which of the two checks comes first.
TEST(CleanupNoVault, TheNoVaultTextComesBeforeTheCutoffCheck) {
  tsl::testing::TempDir dir;
  AppState state(dir / "v.vault", dir / "config.json");
  EXPECT_EQ(preview_history_cleanup(state, "bad", Ids{}, true).error(), testing::kNoVault);
}

TEST_F(CleanupTest, ConflictSnapshotsAreNeverSelected) {
  put_note(id_of(1), note_meta("Live"));
  snap(1, hex(1), SnapshotKind::Conflict);
  snap(2, hex(7), SnapshotKind::Conflict);  // a deleted history
  using Cutoff = std::optional<std::string_view>;
  // Without a cutoff age doesn't matter, and with one in the year 9999 every snapshot is old
  // enough, so only the kind can be what keeps these two out. They still count in the total.
  for (const Cutoff cutoff : {Cutoff{}, Cutoff{"9999-01-01T00:00:00"}}) {
    const HistoryCleanupPreview p = preview(cutoff, {hex(1), hex(7)}, true);
    EXPECT_TRUE(p.snapshot_ids.empty());
    EXPECT_EQ(p.total_snapshot_count, 2);
  }
}

// Deleted, brought back, deleted, brought back, deleted: only the newest deletion snapshot stays.
TEST_F(CleanupTest, ADeletedHistoryKeepsOnlyItsNewestDeletionSnapshot) {
  const std::string gone = hex(7);
  const std::string d1 = snap(1, gone, SnapshotKind::Deletion);
  const std::string m2 = snap(2, gone, SnapshotKind::Manual);
  const std::string d3 = snap(3, gone, SnapshotKind::Deletion);
  const std::string a4 = snap(4, gone, SnapshotKind::Automatic);
  const std::string d5 = snap(5, gone, SnapshotKind::Deletion);
  snap(6, gone, SnapshotKind::Conflict);

  const Ids selected = chosen(std::nullopt, {}, true);
  // The deletion snapshot of minute 5 stays because it is the newest of its kind, and that of
  // minute 6 because it is a conflict. Being older than d5 doesn't help d1 and d3.
  EXPECT_EQ(selected, (Ids{d1, m2, d3, a4}));
  EXPECT_EQ(delete_history_snapshots(state(), selected).value(), 4);

  const auto histories = get_deleted_note_histories(state()).value();
  ASSERT_EQ(histories.size(), 1u);
  EXPECT_EQ(histories[0].history_id, gone);
  // The time comes from the deletion snapshot that was kept, and the count of 2 is that one plus
  // the conflict.
  EXPECT_EQ(histories[0].deleted_at, "2024-05-01T10:05:00Z");
  EXPECT_EQ(histories[0].snapshot_count, 2);
  EXPECT_TRUE(chosen(std::nullopt, {}, true).empty());
}

TEST_F(CleanupTest, ALiveHistoryCanBeEmptiedDeletionSnapshotsIncluded) {
  put_note(id_of(1), note_meta("Brought back"));
  const std::string d1 = snap(1, hex(1), SnapshotKind::Deletion);
  const std::string m2 = snap(2, hex(1), SnapshotKind::Manual);
  // The note exists, so its history needs no deletion snapshot to be found by, and even the newest
  // one is selected.
  EXPECT_EQ(chosen(std::nullopt, {hex(1)}, false), (Ids{d1, m2}));
}

TEST_F(CleanupTest, TheChosenHistoriesAndTheDeletedSwitchDecide) {
  put_note(id_of(1), note_meta("Live"));
  // The id starts with the letters ab so that the upper-case row below differs from it; an id of
  // digits alone would look the same in both cases.
  put_note(id_of(0xab), note_meta("Other live"));
  const std::string live = snap(1, hex(1), SnapshotKind::Manual);
  const std::string other = snap(2, hex(0xab), SnapshotKind::Manual);
  const std::string old_deletion = snap(3, hex(7), SnapshotKind::Deletion);
  // The newer deletion snapshot of the deleted history, present so that the older one may be
  // selected.
  snap(4, hex(7), SnapshotKind::Deletion);
  struct Case {
    std::string_view name;
    Ids histories;
    bool include_deleted;
    Ids selected;
  };
  // Live histories are selected only by the list and deleted ones only by the switch. A repeated
  // id doesn't repeat its snapshots, and ids are matched as text, so case matters.
  const Case cases[] = {
      {"nothing chosen", {}, false, {}},
      {"only deleted histories", {}, true, {old_deletion}},
      {"a deleted history's id does not count", {hex(7)}, false, {}},
      {"one live history, repeated", {hex(1), hex(1)}, false, {live}},
      {"an upper-case id names no history", {"AB" + hex(0xab).substr(2)}, false, {}},
      {"everything", {hex(1), hex(0xab)}, true, {live, other, old_deletion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chosen(std::nullopt, c.histories, c.include_deleted), c.selected);
  }
}

TEST_F(CleanupTest, TheCutoffIsExclusiveToTheSecond) {
  put_note(id_of(1), note_meta("Live"));
  put_snapshot(id_of(1, 0x22), snapshot_meta(hex(1), "2024-05-01T08:29:59Z", 1, SnapshotKind::Manual));
  put_snapshot(id_of(2, 0x22), snapshot_meta(hex(1), "2024-05-01T08:30:00Z", 2, SnapshotKind::Manual));
  // This created text isn't a time, and it is selected under each cutoff below, although as plain
  // text it would sort after all of them.
  put_snapshot(id_of(3, 0x22), snapshot_meta(hex(1), "yesterday", 3, SnapshotKind::Manual));
  const std::string older = hex(1, 0x22);
  const std::string unreadable = hex(3, 0x22);  // walked last: created texts order the walk
  struct Case {
    std::string_view cutoff;
    Ids selected;
  };
  // With a cutoff of 08:30:00 the snapshot of 08:29:59 is selected and the one of 08:30:00 isn't.
  // With 08:29:59 neither is. The last cutoff has the right shape but no real date; month 13 sorts
  // after month 05, so everything counts as older.
  const Case cases[] = {
      {"2024-05-01T08:30:00.000Z", {older, unreadable}},
      {"2024-05-01 08:30:00", {older, unreadable}},
      {"2024-05-01T08:29:59+02:00", {unreadable}},
      {"2024-13-45T99:99:99", {older, hex(2, 0x22), unreadable}},  // compared as text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutoff);
    EXPECT_EQ(chosen(c.cutoff, {hex(1)}, false), c.selected);
  }
}

TEST_F(CleanupTest, AMalformedCutoffIsRefused) {
  // These fail on their shape: a second of one digit, a letter among the digits, slashes for
  // dashes. A vault is open here, so the check is reached.
  for (const std::string_view cutoff : {"2024-05-01T08:30:0", "", "2024-05-01T08:3a:00", "2024/05/01T08:30:00"}) {
    SCOPED_TRACE(cutoff);
    EXPECT_EQ(preview_history_cleanup(state(), cutoff, Ids{}, true).error(), kInvalidCutoff);
  }
}

TEST_F(CleanupTest, TotalsCountEverySnapshotAndTheSelectionItsOwn) {
  put_note(id_of(1), note_meta("Live"));
  auto kept = snapshot_meta(hex(1), "2024-05-01T10:00:00Z", 1, SnapshotKind::Conflict, "abc");
  kept.bytes = 100;
  auto chosen_one = snapshot_meta(hex(1), "2024-05-01T10:01:00Z", 2, SnapshotKind::Manual, "de");
  chosen_one.bytes = 10;
  chosen_one.parent_breadcrumb = "P";
  chosen_one.label = "label";
  put_snapshot(id_of(1, 0x22), kept);
  put_snapshot(id_of(2, 0x22), chosen_one);
  const HistoryCleanupPreview p = preview(std::nullopt, {hex(1)}, false);
  // A snapshot's size is its bytes field plus the lengths of its title, breadcrumb and label. The
  // kept one has 100 + 3 = 103 and the chosen one 10 + 2 + 1 + 5 = 18, together 121. The stored
  // bodies are empty, so the sizes must come from the metadata. Comparing the encoded text also
  // fixes the names and order of the keys.
  EXPECT_EQ(json::encode(p), R"({"total_snapshot_count":2,"total_logical_bytes":121,"delete_snapshot_count":1,)"
                             R"("delete_logical_bytes":18,"snapshot_ids":[")" + hex(2, 0x22) + R"("]})");
}

}  // namespace
}  // namespace tsl::notes
