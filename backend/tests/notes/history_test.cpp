/*
 * Runs the commands that create, label and list note snapshots against a real vault, and compares
 * answers, error texts and JSON exactly. Notes and snapshots are put straight into the fixture's
 * vault, a command is called on the shared AppState, and the result is checked either through
 * another command or by reading the stored metadata back. The HistoryTest constructor installs an
 * empty vault, so each fixture test starts with one open; the tests of the no-vault case build
 * their own AppState instead. Expected lists depend on chosen ids, times and sequence numbers, so
 * changing one of these in a test usually changes the expected order too.
 */
#include "notes/history_commands.h"

#include <cctype>
#include <cstdint>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "fixture.h"
#include "notes/snapshots.h"

namespace tsl::notes {
namespace {

using testing::hex;
using testing::id_of;
using testing::note_meta;
using testing::NotesTest;
using testing::snapshot_meta;
using vault::SnapshotKind;
using vault::SnapshotMeta;

class HistoryTest : public NotesTest {
 protected:
  HistoryTest() { install(); }

  // Reads the stored metadata directly, past the commands under test. The ASSERT lines return only
  // from the lambda, so a missing snapshot records a failure and the caller goes on with a default
  // SnapshotMeta.
  SnapshotMeta meta_of(std::string_view snapshot_id) {
    SnapshotMeta meta;
    with_vault([&](vault::Vault& vault) {
      auto id = parse_item_id(snapshot_id);
      ASSERT_TRUE(id);
      auto loaded = vault::load_snapshot_meta(vault, *id);
      ASSERT_TRUE(loaded && *loaded);
      // The outer layer tells whether the load worked, the inner one whether the snapshot exists;
      // both were checked above.
      meta = **loaded;
    });
    return meta;
  }

  // Keeps the order in which the command lists the snapshots, so callers can compare order as well
  // as content. A failed call is recorded and gives an empty list.
  std::vector<std::string> snapshot_ids(std::string_view history) {
    auto snapshots = get_note_snapshots(state(), history);
    EXPECT_TRUE(snapshots) << snapshots.error();
    std::vector<std::string> ids;
    if (snapshots) {
      for (const Snapshot& s : *snapshots) ids.push_back(s.id);
    }
    return ids;
  }
};

TEST(HistoryNoVault, EveryBodyAnswersTheNoVaultText) {
  tsl::testing::TempDir dir;
  // Nothing is installed in this state, so each call meets an empty vault slot. The id is well
  // formed, which leaves the absent vault as the reason for the error.
  AppState state(dir / "v.vault", dir / "config.json");
  const std::string id = hex(1);
  EXPECT_EQ(create_note_snapshot(state, id).error(), testing::kNoVault);
  EXPECT_EQ(set_note_snapshot_label(state, id, "label").error(), testing::kNoVault);
  EXPECT_EQ(get_note_snapshots(state, id).error(), testing::kNoVault);
  EXPECT_EQ(get_latest_snapshot_created_at(state, id).error(), testing::kNoVault);
  EXPECT_EQ(get_deleted_note_histories(state).error(), testing::kNoVault);
  EXPECT_EQ(history_snapshot_counts(state).error(), testing::kNoVault);
  EXPECT_EQ(notes_with_conflicts(state).error(), testing::kNoVault);
}

TEST_F(HistoryTest, AnEmptyVaultHasNoHistories) {
  EXPECT_EQ(json::encode(get_deleted_note_histories(state()).value()), "[]");
  EXPECT_EQ(json::encode(history_snapshot_counts(state()).value()), "[]");
  EXPECT_EQ(json::encode(notes_with_conflicts(state()).value()), "[]");
}

TEST_F(HistoryTest, AManualSnapshotOfAnEmptyRootNote) {
  put_note(id_of(1), note_meta("Root"));
  auto id = create_note_snapshot(state(), hex(1));
  ASSERT_TRUE(id) << id.error();
  const SnapshotMeta meta = meta_of(*id);
  EXPECT_EQ(meta.v, 1u);
  EXPECT_EQ(meta.note, hex(1));
  EXPECT_EQ(meta.kind, SnapshotKind::Manual);
  // The sequence number is a time in nanoseconds and the creation time is the same instant cut to
  // whole seconds: a seq of 1,714,557,600,999,999,999 gives the text for second 1,714,557,600.
  EXPECT_EQ(meta.created, format_utc(static_cast<std::int64_t>(meta.seq / 1'000'000'000)));
  EXPECT_EQ(meta.bytes, 0);
  EXPECT_TRUE(meta.blobs.empty());
  EXPECT_FALSE(meta.parent);
  EXPECT_FALSE(meta.label);
  EXPECT_EQ(meta.parent_breadcrumb, "");
  auto listed = get_note_snapshots(state(), hex(1));
  ASSERT_TRUE(listed && listed->size() == 1);
  // Compares the encoded text, so field order and the nulls for an absent label and parent are
  // part of what is fixed here.
  EXPECT_EQ(json::encode((*listed)[0]),
            R"({"id":")" + *id + R"(","history_id":")" + hex(1) + R"(","note_id":")" + hex(1) +
                R"(","created_at":")" + meta.created +
                R"(","label":null,"kind":"manual","title":"Root","content":"","parent_id":null,"parent_breadcrumb":""})");
}

TEST_F(HistoryTest, ASnapshotOfAChildRecordsItsBreadcrumbTextAndBlobs) {
  // The letters a and b are hex digits, so 32 of either makes a well-formed blob id.
  const std::string blob_b(32, 'b'), blob_a(32, 'a');
  // Blob b comes first and is named twice, the second time outside an image link. The expected
  // list below is a then b: sorted, without the duplicate, and with no need for the link syntax.
  const std::string text = "![](tsl-blob:" + blob_b + ") ![](tsl-blob:" + blob_a + ") tsl-blob:" + blob_b;
  put_note(id_of(1), note_meta("Top"));
  put_note(id_of(2), note_meta("Middle", hex(1)));
  put_note(id_of(3), note_meta("Leaf", hex(2)), text);
  auto id = create_note_snapshot(state(), hex(3));
  ASSERT_TRUE(id) << id.error();
  const SnapshotMeta meta = meta_of(*id);
  EXPECT_EQ(meta.parent, hex(2));
  // The breadcrumb runs from the root down to the direct parent and leaves out the note itself,
  // Leaf.
  EXPECT_EQ(meta.parent_breadcrumb, "Top \u203A Middle");
  // The size is that of the note's text in bytes; title and breadcrumb are counted separately by
  // snapshot_logical_size.
  EXPECT_EQ(meta.bytes, static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(meta.blobs, (std::vector<std::string>{blob_a, blob_b}));
  auto listed = get_note_snapshots(state(), hex(3));
  ASSERT_TRUE(listed && listed->size() == 1);
  EXPECT_EQ((*listed)[0].content, text);
}

TEST_F(HistoryTest, ASnapshotNeedsAKnownNoteWithoutALoopAboveIt) {
  EXPECT_EQ(create_note_snapshot(state(), hex(1)).error(), "Note not found");
  EXPECT_EQ(create_note_snapshot(state(), "xyz").error(), "item id must be 32 hex characters, got 3");
  // Notes 5 and 6 name each other as parent, so a walk upwards from either has no root to stop at.
  put_note(id_of(5), note_meta("A", hex(6)));
  put_note(id_of(6), note_meta("B", hex(5)));
  EXPECT_EQ(create_note_snapshot(state(), hex(5)).error(), "Cannot checkpoint a note with a circular parent chain");
  // The refused calls left no snapshot behind, not even one for the notes in the loop.
  EXPECT_TRUE(history_snapshot_counts(state()).value().empty());
}

TEST_F(HistoryTest, StoreSnapshotBuildsTheRowAndWritesNothing) {
  // Parent 4 is not in the vault. store_snapshot takes the breadcrumb as an argument, so the
  // parent is recorded without being looked up.
  vault::NoteMeta note = note_meta("Conflicted", hex(4));
  with_vault([&](vault::Vault& vault) {
    auto row = store_snapshot(vault, id_of(0x77), id_of(3), note, "theirs", "Parent", SnapshotKind::Conflict,
                              "from laptop");
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(row->id, id_of(0x77));
    EXPECT_EQ(row->kind, ItemKind::Snapshot);
    // The list is still empty after the row is built, which shows that writing it is the caller's
    // task. The put_item_row below does that, and only then can meta_of find the snapshot.
    auto listed = vault::list_snapshots(vault, ItemKind::Snapshot);
    ASSERT_TRUE(listed && listed->empty());
    ASSERT_TRUE(vault.connection().put_item_row(*row));
  });
  const SnapshotMeta meta = meta_of(hex(0x77));
  EXPECT_EQ(meta.label, "from laptop");
  EXPECT_EQ(meta.kind, SnapshotKind::Conflict);
  EXPECT_EQ(meta.note_title, "Conflicted");
  EXPECT_EQ(meta.parent, hex(4));
  EXPECT_EQ(meta.parent_breadcrumb, "Parent");
  // The text "theirs" has six bytes.
  EXPECT_EQ(meta.bytes, 6);
}

TEST_F(HistoryTest, HistoriesAreNewestFirstAndMatchedByExactText) {
  const std::string note = hex(0xab);
  // With the top bit set this value would be negative as a signed number and sort below 1. It
  // catches a sequence number compared or stored with the wrong sign.
  constexpr std::uint64_t kHigh = std::uint64_t{1} << 63;
  put_snapshot(id_of(1), snapshot_meta(note, "2024-04-30T23:59:59Z", 9, SnapshotKind::Manual));
  put_snapshot(id_of(2), snapshot_meta(note, "2024-05-01T10:00:00Z", 1, SnapshotKind::Manual));
  put_snapshot(id_of(3), snapshot_meta(note, "2024-05-01T10:00:00Z", kHigh, SnapshotKind::Manual));
  put_snapshot(id_of(4), snapshot_meta(note, "2024-05-01T10:00:00Z", 1, SnapshotKind::Automatic));
  put_snapshot(id_of(5), snapshot_meta(hex(0xcd), "2025-01-01T00:00:00Z", 1, SnapshotKind::Manual));
  // Creation time decides first, so snapshot 1 is last despite its sequence number 9. Among the
  // other three the huge sequence number puts 3 on top, and 4 and 2, equal in both, come with the
  // greater id first. Snapshot 5 belongs to another note.
  EXPECT_EQ(snapshot_ids(note), (std::vector<std::string>{hex(3), hex(4), hex(2), hex(1)}));
  EXPECT_EQ(get_latest_snapshot_created_at(state(), note).value(), "2024-05-01T10:00:00Z");
  // The id contains the letters a and b, so its upper-case form is a different text for the same
  // bytes. It must match nothing, as must a text that is no id at all, and neither is an error.
  std::string upper = note;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& other : {upper, std::string("nothing"), std::string()}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(snapshot_ids(other).empty());
    EXPECT_EQ(get_latest_snapshot_created_at(state(), other).value(), std::nullopt);
  }
}

TEST_F(HistoryTest, TwoManualSnapshotsInOneSecondListTheLaterFirst) {
  put_note(id_of(1), note_meta("Quick"));
  auto first = create_note_snapshot(state(), hex(1));
  auto second = create_note_snapshot(state(), hex(1));
  ASSERT_TRUE(first && second);
  const SnapshotMeta a = meta_of(*first), b = meta_of(*second);
  // Sequence numbers must grow strictly even between two calls in direct succession, since they
  // decide the order when the creation times are equal.
  ASSERT_LT(a.seq, b.seq);
  // With different seconds the creation time alone would settle the order and the check below
  // would prove nothing about the sequence number.
  if (a.created != b.created) GTEST_SKIP() << "the two snapshots straddled a second";
  EXPECT_EQ(snapshot_ids(hex(1)), (std::vector<std::string>{*second, *first}));
}

TEST_F(HistoryTest, LabelsAreTrimmedAndLimitedTo120Characters) {
  struct Case {
    std::string what;
    std::optional<std::string> label;
    std::optional<std::string> stored;  // when accepted
    bool refused = false;
  };
  const std::string three_bytes = "\u20AC";  // one character, three bytes
  std::string euros;
  for (int i = 0; i < 120; ++i) euros += three_bytes;
  // The limit counts characters after trimming: 120 euro signs pass although they take 360 bytes,
  // and 60 + 1 + 60 characters fail because the inner space counts. Unicode white space is trimmed
  // at both ends but kept inside, and a label with nothing left is stored as none.
  const Case cases[] = {
      {"120", std::string(120, 'x'), std::string(120, 'x')},
      {"121", std::string(121, 'x'), std::nullopt, true},
      {"121 with a space inside", std::string(60, 'x') + " " + std::string(60, 'x'), std::nullopt, true},
      {"120 of three bytes", euros, euros},
      {"121 of three bytes", euros + three_bytes, std::nullopt, true},
      {"trimmed before counting", "\t\u3000 " + std::string(120, 'y') + "\n\u00A0", std::string(120, 'y')},
      {"inner white space stays", "  a \u2003 b  ", "a \u2003 b"},
      {"only spaces removes", std::string("   \u2028"), std::nullopt},
      {"empty removes", std::string(), std::nullopt},
      {"none removes", std::nullopt, std::nullopt},
  };
  put_snapshot(id_of(9), snapshot_meta(hex(1), "2024-05-01T10:00:00Z", 42, SnapshotKind::Automatic));
  const SnapshotMeta original = meta_of(hex(9));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a known label. A refused call must leave it in place, and a removing
    // call has something to remove.
    ASSERT_TRUE(set_note_snapshot_label(state(), hex(9), "before"));
    // The view points into the case's own string, which outlives the call. A case without a label
    // keeps the optional empty.
    std::optional<std::string_view> label;
    if (c.label) label = *c.label;
    auto set = set_note_snapshot_label(state(), hex(9), label);
    SnapshotMeta expected = original;
    if (c.refused) {
      EXPECT_EQ(set.error(), "Snapshot label cannot exceed 120 characters");
      expected.label = "before";
    } else {
      ASSERT_TRUE(set) << set.error();
      expected.label = c.stored;
    }
    // Comparing the whole record shows that labelling touches no other field, such as the sequence
    // number or the creation time.
    EXPECT_EQ(meta_of(hex(9)), expected);
  }
}

TEST_F(HistoryTest, TheLabelLengthIsCheckedBeforeTheIdAndTheVault) {
  const std::string too_long(121, 'x');
  // One call can be wrong in several ways, and the answer shows which check comes first: label
  // length, then the form of the id, then the lookup. The last call below has no vault at all and
  // still gets the label error.
  EXPECT_EQ(set_note_snapshot_label(state(), "bad id", too_long).error(), "Snapshot label cannot exceed 120 characters");
  EXPECT_EQ(set_note_snapshot_label(state(), "bad id", "ok").error(), "item id must be 32 hex characters, got 6");
  EXPECT_EQ(set_note_snapshot_label(state(), hex(3), "ok").error(), "Snapshot not found");
  tsl::testing::TempDir dir;
  AppState empty(dir / "v.vault", dir / "config.json");
  EXPECT_EQ(set_note_snapshot_label(empty, hex(3), too_long).error(), "Snapshot label cannot exceed 120 characters");
}

TEST_F(HistoryTest, DeletedHistoriesAreListedOnceByTheirLatestDeletion) {
  // 1 is live again after a deletion; 2 was deleted twice; 3 has no deletion snapshot left;
  // 4 was deleted in the same second as 2; 5 most recently.
  put_note(id_of(1), note_meta("Back"));
  put_snapshot(id_of(0x10), snapshot_meta(hex(1), "2024-06-01T00:00:00Z", 1, SnapshotKind::Deletion));
  SnapshotMeta old_deletion = snapshot_meta(hex(2), "2024-01-01T00:00:00Z", 1, SnapshotKind::Deletion, "Old");
  SnapshotMeta new_deletion = snapshot_meta(hex(2), "2024-03-01T00:00:00Z", 1, SnapshotKind::Deletion, "New");
  new_deletion.parent_breadcrumb = "R";
  put_snapshot(id_of(0x20), old_deletion);
  put_snapshot(id_of(0x21), snapshot_meta(hex(2), "2024-02-01T00:00:00Z", 1, SnapshotKind::Automatic));
  put_snapshot(id_of(0x22), new_deletion);
  SnapshotMeta ten_bytes = snapshot_meta(hex(3), "2024-02-01T00:00:00Z", 1, SnapshotKind::Automatic);
  // The default metadata is for an empty text, so the size is set to match the ten characters
  // stored with it.
  ten_bytes.bytes = 10;
  put_snapshot(id_of(0x30), ten_bytes, "0123456789");
  put_snapshot(id_of(0x40), snapshot_meta(hex(4), "2024-03-01T00:00:00Z", 1, SnapshotKind::Deletion, "Four"));
  put_snapshot(id_of(0x50), snapshot_meta(hex(5), "2024-04-01T00:00:00Z", 1, SnapshotKind::Deletion, "Five"));

  auto deleted = get_deleted_note_histories(state());
  ASSERT_TRUE(deleted) << deleted.error();
  // Title, breadcrumb and time come from the latest deletion, while the count takes in every
  // snapshot of the history: 2 has two deletions and one automatic one, so 3. Histories 2 and 4
  // were deleted at the same time and come in id order.
  const std::vector<DeletedHistory> expected = {
      {hex(5), "Five", "", "2024-04-01T00:00:00Z", 1},
      {hex(2), "New", "R", "2024-03-01T00:00:00Z", 3},
      {hex(4), "Four", "", "2024-03-01T00:00:00Z", 1},
  };
  EXPECT_EQ(*deleted, expected);
  EXPECT_EQ(json::encode(expected[0]), R"({"history_id":")" + hex(5) +
                                           R"(","title":"Five","parent_breadcrumb":"","deleted_at":"2024-04-01T00:00:00Z","snapshot_count":1})");

  auto counts = history_snapshot_counts(state());
  ASSERT_TRUE(counts) << counts.error();
  // Each entry holds the number of snapshots and the sum of their logical sizes, for live and
  // deleted notes alike. The default title has 5 bytes, so history 2 adds up "Old", the default,
  // "New" and the breadcrumb "R", and history 3 gives 10 + 5.
  const std::vector<HistoryCounts> expected_counts = {
      {hex(1), 1, 5}, {hex(2), 3, 3 + 5 + 3 + 1}, {hex(3), 1, 15}, {hex(4), 1, 4}, {hex(5), 1, 4},
  };
  EXPECT_EQ(*counts, expected_counts);
}

TEST_F(HistoryTest, ConflictsAreListedOncePerLiveNote) {
  put_note(id_of(0xa0), note_meta("Live"));
  put_note(id_of(0x06), note_meta("Other"));
  put_snapshot(id_of(1), snapshot_meta(hex(0xa0), "2024-01-01T00:00:00Z", 1, SnapshotKind::Conflict));
  put_snapshot(id_of(2), snapshot_meta(hex(0xa0), "2024-01-02T00:00:00Z", 2, SnapshotKind::Conflict));
  put_snapshot(id_of(3), snapshot_meta(hex(0x06), "2024-01-01T00:00:00Z", 1, SnapshotKind::Conflict));
  put_snapshot(id_of(4), snapshot_meta(hex(0x06), "2024-01-01T00:00:00Z", 1, SnapshotKind::Manual));
  put_snapshot(id_of(5), snapshot_meta(hex(0x07), "2024-01-01T00:00:00Z", 1, SnapshotKind::Conflict));
  auto conflicts = notes_with_conflicts(state());
  ASSERT_TRUE(conflicts) << conflicts.error();
  // Note 0xa0 has two conflicts but appears once, and 0x07 is dropped because no such note is
  // stored. The ids come back in ascending order although 0xa0 was put in first.
  EXPECT_EQ(*conflicts, (std::vector<std::string>{hex(0x06), hex(0xa0)}));
}

TEST(SnapshotLogicalSize, CountsTextTitleBreadcrumbAndLabelBytes) {
  SnapshotMeta meta = snapshot_meta(hex(1), "t", 0, SnapshotKind::Manual, "Title");
  meta.bytes = 10;
  EXPECT_EQ(snapshot_logical_size(meta), 15);
  meta.parent_breadcrumb = "A \u203A B";
  meta.label = "\u20AC";
  // The added sizes are in bytes: the arrow takes three, so the breadcrumb has 1 + 1 + 3 + 1 + 1 =
  // 7, and the one-character label has 3. The creation text "t" adds nothing.
  EXPECT_EQ(snapshot_logical_size(meta), 15 + 7 + 3);
}

}  // namespace
}  // namespace tsl::notes
