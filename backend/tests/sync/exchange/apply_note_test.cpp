// Applying received notes: new notes, the text stage's paths with their counts, conflict
// snapshots both devices name alike (the id checked with Python's hashlib), and the field stages.
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "sync/fixture.h"

#include "base/bytes.h"
#include "base/hex.h"
#include "db/tombstones.h"
#include "notes/text_updates.h"
#include "notes/tree_operations.h"
#include "sync/exchange/fingerprint.h"

namespace tsl::sync {
namespace {

using testing::body_of;
using vault::NoteMeta;
using testing::Device;
using testing::hex;
using testing::id_of;
using testing::note_meta;
using testing::stamped;

// Drives the intake of notes on whole test devices: a test stores a note and perhaps a base on one
// device, applies a body from another, then reads back counts, note, bases, tombstones and
// snapshots. A base is the version last shared with one peer, and a missing one means the stored
// version is the shared one, unless the flag for a first exchange is set. Text and title are
// settled first as one version; placement, colours and tags follow, each by time and then by a
// tie-break. Most tests look at one side, while those using reconcile() check that both devices
// end alike.
constexpr const char* kPython = "/usr/bin/python3";
const std::string kConflictScript = std::string(TSL_TESTS_DIR) + "/sync/conflict_id.py";

// The conflict snapshot id of two versions as Python derives it, or none when Python is missing.
std::optional<std::string> python_conflict_id(const ItemId& note, const Version& a, const Version& b) {
  // Titles and texts go through the shell as hex, so quotes and newlines in them cannot break the
  // command line.
  const std::string command = fmt::format("{} '{}' {} {} {} {} {} 2>&1", kPython, kConflictScript,
                                          hex_string(note.view()), hex_string(bytes_of(a.title)),
                                          hex_string(bytes_of(a.content)), hex_string(bytes_of(b.title)),
                                          hex_string(bytes_of(b.content)));
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char chunk[256];
  // Reads until fread returns 0, so output longer than one chunk is kept whole.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  // popen starts a shell and succeeds even when the interpreter is missing; that case shows only
  // here, as a non-zero exit status. The output is then an error message and must not be taken for
  // an id.
  if (pclose(pipe) != 0) return std::nullopt;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Notes arrive at a_ from b_; a_ is paired with a third device too.
class ApplyNote : public testing::TwoDevices {
 protected:
  // With a second peer known, a change that comes from b_ has to leave a base for the third
  // device, which the tests can then look for.
  ApplyNote() { a_.pair(testing::peer_of(0xC3), "third"); }
};

// Parent 0x55 is not in the vault, so the note goes to the top level instead of pointing at
// nothing. Its sort value of 7 is kept all the same.
TEST_F(ApplyNote, CreatesANewNoteAtTheTopWhenItsParentIsNotHere) {
  const auto meta = note_meta("Arrived", hex(0x55), 7);
  const auto counts = a_.apply(b_.id(), body_of(id_of(1), meta, "text tsl-blob:" + hex(0x99, 0xab)), false);
  // The counts stand in the order received, merged, conflicted, deleted, sent.
  EXPECT_EQ(counts, (ReconcileCounts{1, 0, 0, 0, 0}));
  const auto stored = a_.meta(id_of(1));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->parent, std::nullopt);
  EXPECT_EQ(stored->sort, 7);
  EXPECT_TRUE(stored->auto_checkpoint);
  // The blob linked in the text has to appear in the stored note's blob list as well.
  EXPECT_EQ(stored->blobs, std::vector<std::string>{hex(0x99, 0xab)});
  EXPECT_EQ(a_.text(id_of(1)), "text tsl-blob:" + hex(0x99, 0xab));
  // The third device gets an empty base: the note is a change it has not received. The sender has none.
  EXPECT_EQ(a_.base(id_of(1), testing::peer_of(0xC3)), (sync_store::BaseRecord{1, "", ""}));
  EXPECT_EQ(a_.base(id_of(1), b_.id()), std::nullopt);
}

TEST_F(ApplyNote, KeepsTheParentOfANewNoteWhenItIsHere) {
  a_.put_note(id_of(9), note_meta("Parent"));
  a_.apply(b_.id(), body_of(id_of(1), note_meta("Child", hex(9)), ""), false);
  EXPECT_EQ(a_.meta(id_of(1))->parent, hex(9));
}

TEST_F(ApplyNote, BringsBackANoteDeletedHereAndEditedThere) {
  a_.put_note(id_of(1), note_meta("Gone"), "old");
  ASSERT_TRUE(notes::delete_note_item(a_.vault(), id_of(1)));
  // Makes sure there is a tombstone to remove; without this the check for an empty list at the end
  // would prove nothing.
  ASSERT_EQ(a_.tombstones().size(), 1u);
  const auto counts = a_.apply(b_.id(), body_of(id_of(1), note_meta("Edited"), "new"), false);
  // A note that comes back counts as received, like a new one, and not as merged.
  EXPECT_EQ(counts.received, 1u);
  EXPECT_EQ(a_.text(id_of(1)), "new");
  EXPECT_TRUE(a_.tombstones().empty());
}

TEST_F(ApplyNote, TheSameNewNoteTwiceChangesNothingTheSecondTime) {
  const auto body = body_of(id_of(1), note_meta("Once"), "text");
  a_.apply(b_.id(), body, false);
  const auto before = a_.meta(id_of(1));
  // The second body equals what is stored, so no count moves, and the comparison below shows that
  // the metadata was not rewritten either.
  EXPECT_EQ(a_.apply(b_.id(), body, false), ReconcileCounts{});
  EXPECT_EQ(a_.meta(id_of(1)), before);
}

// With no base for the sender and the flag false, the stored "ours" counts as the version both
// last shared. Only the sender has changed it, so its text replaces ours and no conflict arises.
TEST_F(ApplyNote, TakesTheirsWithoutMergeWhenNothingChangedHere) {
  a_.put_note(id_of(1), note_meta("Title"), "ours");
  const auto counts = a_.apply(b_.id(), body_of(id_of(1), note_meta("Title"), "theirs"), false);
  EXPECT_EQ(counts, (ReconcileCounts{0, 1, 0, 0, 0}));
  EXPECT_EQ(a_.text(id_of(1)), "theirs");
  EXPECT_EQ(a_.base(id_of(1), b_.id()), std::nullopt) << "the two devices agree again";
  // The third device still has the version from before this exchange, so its base must hold "ours"
  // and not the text just received.
  EXPECT_EQ(a_.base(id_of(1), testing::peer_of(0xC3)), (sync_store::BaseRecord{1, "Title", "ours"}));
}

// Ours changes line two and theirs line four of the same base, so both edits survive. Without the
// base there would be no telling which side changed which line.
TEST_F(ApplyNote, MergesEditsOfDifferentLinesAgainstTheSendersBase) {
  a_.put_note(id_of(1), note_meta("Title"), "one\ntwo!\nthree\nfour\n");
  a_.put_base(id_of(1), b_.id(), "Title", "one\ntwo\nthree\nfour\n");
  const auto counts =
      a_.apply(b_.id(), body_of(id_of(1), note_meta("Title"), "one\ntwo\nthree\nfour!\n"), false);
  EXPECT_EQ(counts, (ReconcileCounts{0, 1, 0, 0, 0}));
  EXPECT_EQ(a_.text(id_of(1)), "one\ntwo!\nthree\nfour!\n");
  EXPECT_EQ(a_.base(id_of(1), b_.id()), std::nullopt);
}

// The received text equals the base, so the merge yields our own text. It counts as one merge
// although there is nothing to write.
TEST_F(ApplyNote, CountsAMergeEvenWhenOnlyOurSideChanged) {
  a_.put_note(id_of(1), note_meta("Title"), "ours");
  a_.put_base(id_of(1), b_.id(), "Title", "base");
  const auto before = a_.meta(id_of(1));
  EXPECT_EQ(a_.apply(b_.id(), body_of(id_of(1), note_meta("Title"), "base"), false).merged, 1u);
  EXPECT_EQ(a_.meta(id_of(1)), before) << "nothing was written";
}

// Both sides changed the title away from "Base", which makes the whole version a conflict. The
// text edits touch different lines, yet the outcome is one side's text entire and not a mix with
// both "b!" and "c!".
TEST_F(ApplyNote, ATitleConflictDropsTheCleanMergeOfTheText) {
  a_.put_note(id_of(1), note_meta("Ours"), "a\nb!\nc\n");
  a_.put_base(id_of(1), b_.id(), "Base", "a\nb\nc\n");
  const auto theirs = body_of(id_of(1), note_meta("Theirs"), "a\nb\nc!\n");
  EXPECT_EQ(a_.apply(b_.id(), theirs, false), (ReconcileCounts{0, 0, 1, 0, 0}));
  // The version with the smaller fingerprint wins. The test works out the winner because it
  // depends on a hash and cannot be read off the texts.
  const bool ours_wins = version_fingerprint("Ours", "a\nb!\nc\n") <= version_fingerprint("Theirs", "a\nb\nc!\n");
  EXPECT_EQ(a_.text(id_of(1)), ours_wins ? "a\nb!\nc\n" : "a\nb\nc!\n");
  ASSERT_EQ(a_.snapshots().size(), 1u);
}

TEST_F(ApplyNote, NamesAConflictSnapshotAsPythonDerivesIt) {
  const Version ours{"Plan", "ours\n"};
  const Version theirs{"Plan", "theirs\n"};
  a_.put_note(id_of(1), note_meta("Plan"), ours.content);
  EXPECT_EQ(a_.apply(b_.id(), body_of(id_of(1), note_meta("Plan"), std::string(theirs.content)), true),
            (ReconcileCounts{0, 0, 1, 0, 0}));
  const auto expected = python_conflict_id(id_of(1), ours, theirs);
  // The skip comes after the counts are checked, so the conflict itself is tested even where
  // Python is missing.
  if (!expected) GTEST_SKIP() << kPython << " is needed to derive the id independently";
  const auto snapshots = a_.snapshots();
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(item_id_hex(snapshots[0].first), *expected);
}

// The snapshot id is derived from the note and the two versions, so meeting the same pair again
// leads to the same id. That id already exists, hence the list stays equal while the conflict
// still counts as 1.
TEST_F(ApplyNote, AConflictSnapshotThatExistsIsNotWrittenAgainButTheConflictCounts) {
  a_.put_note(id_of(1), note_meta("T"), "ours\n");
  const auto theirs = body_of(id_of(1), note_meta("T"), "theirs\n");
  a_.apply(b_.id(), theirs, true);
  const auto first = a_.snapshots();
  ASSERT_EQ(first.size(), 1u);
  // Back to this device's version: the same body meets the same pair of versions again.
  a_.put_note(id_of(1), note_meta("T"), "ours\n");
  EXPECT_EQ(a_.apply(b_.id(), theirs, true).conflicted, 1u);
  EXPECT_EQ(a_.snapshots(), first);
}

TEST_F(ApplyNote, LabelsAConflictWithAnotherDeviceWhenTheSenderHasNoRecord) {
  a_.put_note(id_of(1), note_meta("T"), "ours\n");
  // Device 0xEE was never paired with a_, so there is no name for the label and the general
  // wording stands in.
  a_.apply(testing::peer_of(0xEE), body_of(id_of(1), note_meta("T"), "theirs\n"), true);
  const auto snapshots = a_.snapshots();
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].second.label, "conflict · another device");
  EXPECT_EQ(snapshots[0].second.kind, vault::SnapshotKind::Conflict);
}

// Both devices changed the note before their first exchange: each applies the other's version.
TEST_F(ApplyNote, AConflictEndsWithOneVersionAndOneSnapshotOfTheOtherOnBothDevices) {
  Device& a = a_;
  Device& b = b_;
  const Version on_a{"Shopping", "milk\neggs\n"};
  const Version on_b{"Shopping list", "milk\nbread\n"};
  a.put_note(id_of(1), note_meta(std::string(on_a.title)), on_a.content);
  b.put_note(id_of(1), note_meta(std::string(on_b.title)), on_b.content);
  // The flag is true because neither device has a base: without it each side would take the
  // other's version as a plain update and the two would swap texts.
  const auto [counts_a, counts_b] = testing::reconcile(a, b, true);
  EXPECT_EQ(counts_a.conflicted, 1u);
  EXPECT_EQ(counts_b.conflicted, 1u);

  // Both devices must apply the same rule to the same pair, whichever version is their own;
  // otherwise each could keep a different winner.
  const bool a_wins = version_fingerprint(on_a.title, on_a.content) <= version_fingerprint(on_b.title, on_b.content);
  const Version& winner = a_wins ? on_a : on_b;
  const Version& loser = a_wins ? on_b : on_a;
  for (Device* device : {&a, &b}) {
    SCOPED_TRACE(device->name());
    EXPECT_EQ(device->meta(id_of(1))->title, winner.title);
    EXPECT_EQ(device->text(id_of(1)), winner.content);
    const auto snapshots = device->snapshots();
    ASSERT_EQ(snapshots.size(), 1u);
    // The snapshot holds the losing version on both devices, also on the one whose own version
    // won, so neither text is lost anywhere.
    EXPECT_EQ(snapshots[0].second.note_title, loser.title);
    auto body = vault::load_note_body(device->vault(), snapshots[0].first);
    EXPECT_EQ(**body, loser.content);
    // Each label names the other device, so the two snapshots share id and content but differ in
    // label.
    EXPECT_EQ(snapshots[0].second.label, fmt::format("conflict · {}", device == &a ? "desktop" : "laptop"));
  }
  // Equal ids mean the derivation does not depend on which version is local.
  EXPECT_EQ(a.snapshots()[0].first, b.snapshots()[0].first);
  if (auto expected = python_conflict_id(id_of(1), on_a, on_b)) {
    EXPECT_EQ(item_id_hex(a.snapshots()[0].first), *expected);
  }
}

// Equal updated times: the tie-breaks decide.
struct TieCase {
  std::string_view name;
  // Plain function pointers suffice because the lambdas in the table capture nothing.
  void (*stored)(vault::NoteMeta&);
  // Runs on a copy of the stored metadata after the stored edit, so a case must reset a field
  // explicitly to make it absent on the received side.
  void (*received)(vault::NoteMeta&);
  bool received_wins;
};

// Each stage prefers one side by value alone, so both devices choose alike: top level before a
// parent, then the smaller sort (-1 beats 5); for colours and tags, present before absent, then
// the smaller value. A list that is a prefix of another is the smaller, so {"x"} beats {"x", "y"}.
const TieCase kTies[] = {
    {"a top-level placement beats a parent", [](auto& m) { m.parent = hex(9); }, [](auto& m) { m.parent.reset(); },
     true},
    {"the smaller sort under one parent", [](auto& m) { m.sort = 5; }, [](auto& m) { m.sort = -1; }, true},
    {"the larger sort loses", [](auto& m) { m.sort = 1; }, [](auto& m) { m.sort = 2; }, false},
    {"an absent leaf colour loses to a stored one", [](auto& m) { m.leaf_color = "red"; },
     [](auto& m) { m.leaf_color.reset(); }, false},
    {"a present leaf colour beats an absent one", [](auto& m) { m.leaf_color.reset(); },
     [](auto& m) { m.leaf_color = "red"; }, true},
    {"the bytewise smaller leaf colour", [](auto& m) { m.leaf_color = "red"; },
     [](auto& m) { m.leaf_color = "blue"; }, true},
    {"equal note colours: the treatment decides", [](auto& m) { m.note_color = "red", m.note_color_treatment = "b"; },
     [](auto& m) { m.note_color = "red", m.note_color_treatment = "a"; }, true},
    {"a list of tags that extends the stored one loses", [](auto& m) { m.tags = std::vector<std::string>{"x"}; },
     [](auto& m) { m.tags = std::vector<std::string>{"x", "y"}; }, false},
    {"present tags beat absent ones", [](auto& m) { m.tags.reset(); },
     [](auto& m) { m.tags = std::vector<std::string>{}; }, true},
};

TEST_F(ApplyNote, SettlesEqualTimesByEachStagesTieBreak) {
  // The case that stores a parent refers to note 9, so that note has to exist.
  a_.put_note(id_of(9), note_meta("Parent"));
  for (const auto& c : kTies) {
    SCOPED_TRACE(c.name);
    auto stored = note_meta("Note");
    c.stored(stored);
    auto received = stored;
    c.received(received);
    // Overwrites the note left by the case before. Both sides have the same title and text, so a
    // merge counted below can come only from a field stage.
    a_.put_note(id_of(1), stored, "text");
    const auto counts = a_.apply(b_.id(), body_of(id_of(1), received, "text"), false);
    EXPECT_EQ(counts.merged, c.received_wins ? 1u : 0u);
    auto expected = c.received_wins ? received : stored;
    EXPECT_EQ(*a_.meta(id_of(1)), expected);
  }
}

TEST_F(ApplyNote, ALaterReceivedTimeTakesEveryFieldAndAnEarlierKeepsThem) {
  auto stored = stamped(note_meta("Note", std::nullopt, 0), "2024-05-01T10:00:00Z");
  stored.leaf_color = "red";
  auto received = stamped(note_meta("Note", hex(9), 3), "2024-05-02T10:00:00Z");
  received.note_color = "blue";
  received.tags = std::vector<std::string>{"t"};
  a_.put_note(id_of(9), note_meta("Parent"));
  a_.put_note(id_of(1), stored, "text");
  // Placement, leaf colour, note colour and tags each count once, which makes 4. The red leaf
  // colour goes too: a later time wins even when its value is absent.
  EXPECT_EQ(a_.apply(b_.id(), body_of(id_of(1), received, "text"), false).merged, 4u);
  EXPECT_EQ(*a_.meta(id_of(1)), received);

  auto earlier = received;
  // Without the earlier time, the missing parent and "green" would have won their tie-breaks
  // against the stored parent and the absent colour.
  earlier.updated = "2024-04-01T10:00:00Z";
  earlier.parent.reset();
  earlier.leaf_color = "green";
  EXPECT_EQ(a_.apply(b_.id(), body_of(id_of(1), earlier, "text"), false).merged, 0u);
  EXPECT_EQ(*a_.meta(id_of(1)), received);
}

// Note 3 lies under 2 and 2 under 1, so placing 1 under 3 would close a loop cut off from the top
// level. Only the placement is refused; the leaf colour still applies and gives the single merge.
TEST_F(ApplyNote, RefusesAMoveUnderItsOwnDescendantAndRunsTheOtherStages) {
  a_.put_note(id_of(1), note_meta("Top"), "text");
  a_.put_note(id_of(2), note_meta("Child", hex(1)));
  a_.put_note(id_of(3), note_meta("Grandchild", hex(2)));
  auto received = stamped(note_meta("Top", hex(3), 0), "2024-06-01T00:00:00Z");
  received.leaf_color = "red";
  EXPECT_EQ(a_.apply(b_.id(), body_of(id_of(1), received, "text"), false).merged, 1u);
  const auto stored = a_.meta(id_of(1));
  EXPECT_EQ(stored->parent, std::nullopt);
  EXPECT_EQ(stored->leaf_color, "red");
}

// The received time is later and would win, but parent 0x77 is not in the vault. An existing note
// then stays where it is, and the refused placement does not count as a merge.
TEST_F(ApplyNote, KeepsThePlacementWhenTheReceivedParentIsNotHere) {
  a_.put_note(id_of(1), note_meta("Note"), "text");
  EXPECT_EQ(a_.apply(b_.id(), body_of(id_of(1), stamped(note_meta("Note", hex(0x77), 0), "2030-01-01T00:00:00Z"), "text"),
                        false)
                .merged,
            0u);
  EXPECT_EQ(a_.meta(id_of(1))->parent, std::nullopt);
}

TEST(CreatesParentCycle, WalksUpFromTheNewParent) {
  // Holds a chain, 3 under 2 under 1, and a separate loop in which 4 and 5 are each other's
  // parent.
  vault::ItemList<NoteMeta> notes = {
      {id_of(1), note_meta("1")},
      {id_of(2), note_meta("2", hex(1))},
      {id_of(3), note_meta("3", hex(2))},
      {id_of(4), note_meta("4", hex(5))},
      {id_of(5), note_meta("5", hex(4))},
  };
  // The arguments are the new parent, then the note to move. The walk from 3 goes to 2 and then
  // meets 1, the note itself.
  EXPECT_TRUE(creates_parent_cycle(notes, id_of(3), id_of(1)));
  // A note cannot be its own parent, so the starting point counts as well.
  EXPECT_TRUE(creates_parent_cycle(notes, id_of(1), id_of(1)));
  EXPECT_FALSE(creates_parent_cycle(notes, id_of(1), id_of(3)));
  EXPECT_FALSE(creates_parent_cycle(notes, id_of(0x42), id_of(1))) << "a parent outside the list";
  // The walk goes from 4 to 5 and back without meeting 1. It has to notice the repetition, or
  // damaged data would keep it running for ever.
  EXPECT_FALSE(creates_parent_cycle(notes, id_of(4), id_of(1))) << "a loop that does not hold the note ends";
}

// One device moved a note and coloured it long ago; the other edited its text since. As the field
// stages were first written, the device whose text stage writes (and stamps the time) keeps its
// own colour while the other keeps its own, and both drop their bases: they would differ for good.
TEST_F(ApplyNote, FieldStagesConvergeOnBothDevicesAfterATextStageWrote) {
  Device& a = a_;
  Device& b = b_;
  const auto agreed = stamped(note_meta("Note", std::nullopt, 0), "2020-01-01T00:00:00Z");
  for (Device* device : {&a, &b}) device->put_note(id_of(1), agreed, "agreed\n");

  auto coloured = agreed;
  coloured.leaf_color = "red";
  coloured.updated = "2020-06-01T00:00:00Z";
  // The base equals b's text, so b's text stage sees a change on a's side only and takes the edit,
  // while b's colour is left to the field stages.
  b.put_base(id_of(1), a.id(), "Note", "agreed\n");
  ASSERT_TRUE(vault::update_note_meta(b.vault(), id_of(1), ItemKind::Note, coloured));
  ASSERT_TRUE(notes::write_note_text(a.vault(), id_of(1), "Note", "edited\n"));

  testing::reconcile(a, b, false);
  EXPECT_EQ(a.text(id_of(1)), "edited\n");
  EXPECT_EQ(b.text(id_of(1)), "edited\n");
  // Which colour wins is left open; what matters is that both devices hold the same one. The
  // fingerprints below extend this to the stored note as a whole.
  EXPECT_EQ(a.meta(id_of(1))->leaf_color, b.meta(id_of(1))->leaf_color);
  EXPECT_EQ(stored_note_fingerprint(a.vault(), id_of(1)).value(), stored_note_fingerprint(b.vault(), id_of(1)).value());
}

// Sealed vaults: every record the intake writes (notes, bases, snapshots) is sealed and opens again.
TEST(ApplyNoteOnSealedVaults, BothDevicesEndAlikeAfterAFirstExchange) {
  // Declared before the devices, so the directory outlives the vaults opened in it.
  tsl::testing::TempDir dir;
  // The two passphrases differ, so agreement cannot rest on the vaults sealing their records
  // alike.
  Device a(dir, "laptop", 0xA1, std::nullopt, "first passphrase");
  Device b(dir, "desktop", 0xB2, std::nullopt, "second passphrase");
  a.pair(b);
  b.pair(a);
  a.put_note(id_of(1), note_meta("Shared"), "from a\n");
  b.put_note(id_of(1), note_meta("Shared"), "from b\n");
  // Note 2 exists on one side only and is simply received. Just note 1 conflicts, which is why
  // each device ends with exactly one snapshot.
  a.put_note(id_of(2), note_meta("Only on a", hex(1)), "a's own\n");
  testing::reconcile(a, b, true);
  for (std::uint8_t note : {1, 2}) {
    EXPECT_EQ(stored_note_fingerprint(a.vault(), id_of(note)).value(), stored_note_fingerprint(b.vault(), id_of(note)).value());
  }
  ASSERT_EQ(a.snapshots().size(), 1u);
  ASSERT_EQ(b.snapshots().size(), 1u);
  EXPECT_EQ(a.snapshots()[0].first, b.snapshots()[0].first);
  // The parent, note 1, is on both devices, so the new note keeps its place under it.
  EXPECT_EQ(b.meta(id_of(2))->parent, hex(1));
}

}  // namespace
}  // namespace tsl::sync
