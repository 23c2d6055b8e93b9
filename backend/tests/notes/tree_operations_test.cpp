/*
 * Runs the commands that reshape the note tree (create, move, move as a leaf, delete, delete a
 * subtree, recover) and compares the whole tree before and after. Tests build a tree with put,
 * call a command through on_open_vault, and read every note's parent, sort number and update flag
 * with places(). What that map cannot show is read separately: tombstones, deletion snapshots and
 * the bases for paired devices. Tables of successful moves take a new vault for each case, because
 * every move leaves other sort numbers behind. The sort number of a new note is checked both as
 * plain arithmetic and through the vault's index.
 */
#include "notes/tree_operations.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/transaction.h"
#include "notes/fixture.h"
#include "notes/note_records.h"
#include "notes/peers.h"
#include "notes/snapshots.h"
#include "notes/view_state.h"
#include "state/vault_gate.h"

namespace tsl::notes::testing {
namespace {

// The update time of the notes that put writes; places() reports a note as updated when its stored
// time differs from this.
constexpr std::string_view kStamp = "2024-05-01T10:00:00Z";
constexpr std::string_view kLoop = "Cannot checkpoint a note with a circular parent chain";

// Where a note stands in the tree, and whether it was touched by the time.
struct Place {
  // The parent's title, or its raw hex id if no such note is stored; empty for a root.
  std::optional<std::string> parent;
  std::int64_t sort;
  bool updated;

  bool operator==(const Place&) const = default;
};

// Lets a failed comparison print readable places instead of raw bytes; the test library finds it
// because it shares a namespace with Place.
std::ostream& operator<<(std::ostream& out, const Place& place) {
  return out << "{" << place.parent.value_or("root") << ", " << place.sort << (place.updated ? ", updated}" : "}");
}

class TreeTest : public NotesTest {
 protected:
  void SetUp() override { install(); }

  // An empty vault of its own in the slot, for each case of a table.
  void fresh_vault() {
    // Counting up gives each case its own file name, so no case opens what an earlier one wrote.
    // The new vault then replaces the one in the locked slot directly, not through install_vault.
    auto made = vault::create_vault(dir_ / ("case-" + std::to_string(++cases_) + ".vault"), std::nullopt, std::nullopt);
    ASSERT_TRUE(made) << made.error();
    *lock_named(state().vault).value() = std::move(*made);
  }
  int cases_ = 0;

  // Note n is titled "n<n>" so that places read by title.
  void put(std::uint8_t n, std::optional<std::uint8_t> parent, std::int64_t sort, std::string_view text = "") {
    put_note(id_of(n), note_meta(title(n), parent ? std::optional(hex(*parent)) : std::nullopt, sort), text);
  }
  static std::string title(std::uint8_t n) { return "n" + std::to_string(n); }

  // Gives the note a stored view state.
  void fold(std::uint8_t n) {
    auto folded = update_note_fold_state(state(), hex(n), "heading", true);
    ASSERT_TRUE(folded) << folded.error();
    // Confirms that a view state really was stored; otherwise a later check for "{}" could pass
    // without anything having been removed.
    ASSERT_NE(on_open_vault(state(), load_note_record, id_of(n)).value()->view_state, "{}");
  }

  // Every note's place by title; parents written as titles too.
  std::map<std::string, Place> places() {
    std::map<std::string, Place> out;
    with_vault([&](vault::Vault& vault) {
      auto rows = load_notes_sorted(vault);
      ASSERT_TRUE(rows) << rows.error();
      std::map<std::string, std::string> titles;
      // Titles are gathered in a pass of their own because a child may be listed before its
      // parent.
      for (const auto& [id, meta] : *rows) titles[item_id_hex(id)] = meta.title;
      for (const auto& [id, meta] : *rows) {
        std::optional<std::string> parent;
        if (meta.parent) parent = titles.contains(*meta.parent) ? titles[*meta.parent] : *meta.parent;
        // The title is the key, so two notes with one title would hide each other; tests give each
        // note its own.
        out[meta.title] = Place{parent, meta.sort, meta.updated != kStamp};
      }
    });
    return out;
  }

  std::vector<db::Tombstone> tombstones() {
    std::vector<db::Tombstone> out;
    with_vault([&](vault::Vault& vault) {
      auto listed = vault.connection().tombstones_since(0);
      ASSERT_TRUE(listed) << listed.error();
      out = *listed;
    });
    return out;
  }

  // Looks snapshots up by the id of the note they belong to, so it also works after that note has
  // been deleted.
  vault::ItemList<SnapshotMeta> history(std::uint8_t n) {
    vault::ItemList<SnapshotMeta> out;
    with_vault([&](vault::Vault& vault) {
      auto listed = history_snapshots(vault, hex(n));
      ASSERT_TRUE(listed) << listed.error();
      out = *listed;
    });
    return out;
  }
};

// --- sort numbers ------------------------------------------------------------------------------

TEST(NextSortOrder, IsZeroForAFirstChildAndOneAboveTheLargestSiblingOtherwise) {
  struct Case {
    std::vector<std::pair<std::optional<std::string>, std::int64_t>> rows;
    std::optional<std::string> parent;
    std::int64_t expected;
  };
  const std::string p = hex(1);
  // The answer is the largest sibling number plus one, even below zero: -5 and -2 give -1. Zero is
  // only for a parent without children, and gaps are not filled: 7 and 2 give 8.
  const Case cases[] = {
      {{}, std::nullopt, 0},
      {{{p, 4}}, std::nullopt, 0},                      // only a child elsewhere
      {{{std::nullopt, 3}, {std::nullopt, 1}}, std::nullopt, 4},
      {{{std::nullopt, -5}, {std::nullopt, -2}}, std::nullopt, -1},
      {{{p, 7}, {p, 2}, {std::nullopt, 40}}, p, 8},      // gaps, roots ignored
      {{{p, -9}}, p, -8},
  };
  for (const auto& c : cases) {
    vault::ItemList<NoteMeta> rows;
    // Ids start at 10 so that no row is the parent note 1 itself.
    std::uint8_t n = 10;
    for (const auto& [parent, sort] : c.rows) rows.emplace_back(id_of(n++), note_meta("x", parent, sort));
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(next_sort_order(rows, c.parent), c.expected);
  }
}

// The vault's index of sibling orders against a fresh reading of every note, after each kind of
// write: through the commands, a row of another kind in a note's place, a transaction rolled back,
// and a commit by a second connection to the file.
TEST_F(TreeTest, TheSiblingOrderIndexFollowsEveryWrite) {
  put(1, std::nullopt, 0);
  put(2, 1, 5);
  put(3, 1, 9);
  // Compares the two forms of next_sort_order: the one that asks the vault and its index, and the
  // one that computes from a list just read. The roots and three parents are asked each time,
  // since one write can change several groups of siblings.
  const auto agrees = [&](std::string_view after) {
    SCOPED_TRACE(after);
    with_vault([&](vault::Vault& vault) {
      auto rows = vault::list_notes(vault, ItemKind::Note);
      ASSERT_TRUE(rows) << rows.error();
      for (const std::optional<std::string>& parent : {std::optional<std::string>(), std::optional(hex(1)),
                                                       std::optional(hex(2)), std::optional(hex(3))}) {
        SCOPED_TRACE(parent.value_or("root"));
        auto indexed = next_sort_order(vault, parent);
        ASSERT_TRUE(indexed) << indexed.error();
        EXPECT_EQ(*indexed, next_sort_order(*rows, parent));
      }
    });
  };
  agrees("the first reading");
  // The siblings stand at 5 and 9, so this note gets 10 and the next number under n1 becomes 11.
  auto created = on_open_vault(state(), create_note_item, "Created", hex(1), true);
  ASSERT_TRUE(created) << created.error();
  agrees("a note created");
  ASSERT_TRUE(on_open_vault(state(), move_note_item, id_of(3), std::nullopt, 0));
  agrees("a move to the roots");
  // n2 is a child of n1 at this point. It is lifted to the roots first, so n1 can go below it
  // without making a loop.
  ASSERT_TRUE(on_open_vault(state(), move_note_item_as_leaf, id_of(1), hex(2), 0));
  agrees("a move as a leaf");
  ASSERT_TRUE(on_open_vault(state(), delete_note_item, id_of(2)));
  agrees("a deletion");
  put_raw(id_of(3), ItemKind::Snapshot,
          vault::encode_snapshot_meta(snapshot_meta(hex(1), std::string(kStamp), 1, SnapshotKind::Manual)), "");
  agrees("a note's row replaced by a snapshot");
  with_vault([&](vault::Vault& vault) {
    // The row is put at 50 under n1 and then undone. An index that kept it would answer 51 for the
    // children of n1, who are all gone by now, where a fresh reading gives 0.
    auto ran = db::run_transaction(vault.connection(), [&](db::Transaction& tx) -> Result<void> {
      auto row = vault::seal_note_row(vault, id_of(7), ItemKind::Note, note_meta("gone", hex(1), 50), bytes_of(""));
      if (!row) return row.failure();
      if (auto put = tx.put_item_row(*row); !put) return put;
      // Returning a failure is what makes the transaction roll back.
      return fail("rolled back");
    });
    EXPECT_FALSE(ran);
  });
  agrees("a transaction rolled back");
  {
    // The second connection commits a root at 70 behind the first one's back, so the first must
    // notice the outside change and answer 71 for the roots. The block closes the connection
    // before the comparison.
    auto second = vault::open_vault(dir_ / "notes.vault", std::nullopt);
    ASSERT_TRUE(second) << second.error();
    ASSERT_TRUE(vault::put_note_item(*second, id_of(8), note_meta("elsewhere", std::nullopt, 70), ""));
  }
  agrees("a commit by another connection");
}

// --- create ------------------------------------------------------------------------------------

TEST_F(TreeTest, CreateNotePutsAnEmptyNoteLastAmongItsSiblings) {
  put(1, std::nullopt, -3);
  put(2, 1, 5);
  auto root = on_open_vault(state(), create_note_item, "Root", std::nullopt, true);
  ASSERT_TRUE(root) << root.error();
  auto child = on_open_vault(state(), create_note_item, "Child", hex(1), false);
  ASSERT_TRUE(child) << child.error();
  auto first = on_open_vault(state(), create_note_item, "First", *root, true);
  ASSERT_TRUE(first) << first.error();

  // The only other root stands at -3, so the new one gets -2. The child follows 5 with 6, and a
  // first child starts at 0.
  EXPECT_EQ(places()["Root"], (Place{std::nullopt, -2, true}));
  EXPECT_EQ(places()["Child"], (Place{"n1", 6, true}));
  EXPECT_EQ(places()["First"], (Place{"Root", 0, true}));

  auto note = on_open_vault(state(), load_note_record, parse_item_id(*child).value());
  ASSERT_TRUE(note && *note);
  EXPECT_EQ((*note)->content, "");
  // Both times come from one reading of the clock, so a new note does not look edited.
  EXPECT_EQ((*note)->created_at, (*note)->updated_at);
  EXPECT_FALSE((*note)->auto_checkpoint_enabled);
  EXPECT_FALSE((*note)->tags || (*note)->note_color || (*note)->leaf_color);
  EXPECT_TRUE(stored_meta(parse_item_id(*root).value()).auto_checkpoint);
}

TEST_F(TreeTest, CreateNoteRefusesAParentThatIsNoItem) {
  struct Case {
    std::string parent;
    std::string error;
  };
  // The first id is well formed but names no note; the second fails while being parsed, and that
  // error is passed on unchanged.
  const Case cases[] = {
      {hex(9), "Parent note not found"},
      {"abc", "item id must be 32 hex characters, got 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent);
    EXPECT_EQ(on_open_vault(state(), create_note_item, "x", c.parent, true).error(), c.error);
  }
  EXPECT_TRUE(places().empty());
}

TEST_F(TreeTest, CreateNoteRecordsEmptyBasesForEveryPairedDevice) {
  with_vault([](vault::Vault& vault) {
    pair_device(vault, 1);
    pair_device(vault, 2);
  });
  auto made = on_open_vault(state(), create_note_item, "New", std::nullopt, true);
  ASSERT_TRUE(made) << made.error();
  with_vault([&](vault::Vault& vault) {
    // A new note has no earlier version, so its base is an empty title and text for each device
    // rather than no base at all.
    for (std::uint8_t peer : {1, 2})
      EXPECT_EQ(base_of(vault, parse_item_id(*made).value(), peer), (sync_store::BaseRecord{1, "", ""}));
  });
}

TEST_F(TreeTest, CommandsAnswerTheNoVaultTextWithoutAVault) {
  AppState empty(dir_ / "other.vault", dir_ / "other.json");
  EXPECT_EQ(on_open_vault(empty, create_note_item, "x", std::nullopt, true).error(), kNoVault);
  EXPECT_EQ(on_open_vault(empty, move_note_item, id_of(1), std::nullopt, 0).error(), kNoVault);
  EXPECT_EQ(on_open_vault(empty, delete_note_subtree_items, id_of(1)).error(), kNoVault);
  EXPECT_EQ(on_open_vault(empty, recover_deleted_note_item, id_of(1)).error(), kNoVault);
}

// --- moves -------------------------------------------------------------------------------------

TEST_F(TreeTest, MoveOpensASlotByRenumberingTheLaterSiblings) {
  // Roots n1 (0), n2 (1), n3 (2); n4 (0) under n1, n5 under n4.
  struct Case {
    std::string name;
    std::uint8_t note;
    std::optional<std::uint8_t> destination;
    std::int64_t sort;
    std::map<std::string, Place> expected;
  };
  // Siblings at or above the wanted number go up by one, and no gap is closed. Moving n3 to 1
  // sends n2 from 1 to 2 and leaves n1 at 0. Moving n1 to its own 0 still pushes n2 and n3 to 2
  // and 3. At -1 all three roots shift. At 9 nothing does, and the number is kept as given, not
  // cut down to 3.
  const Case cases[] = {
      {"later root to an earlier slot", 3, std::nullopt, 1,
       {{"n1", {std::nullopt, 0, false}}, {"n2", {std::nullopt, 2, false}}, {"n3", {std::nullopt, 1, true}},
        {"n4", {"n1", 0, false}}, {"n5", {"n4", 0, false}}}},
      {"to its own number", 1, std::nullopt, 0,
       {{"n1", {std::nullopt, 0, true}}, {"n2", {std::nullopt, 2, false}}, {"n3", {std::nullopt, 3, false}},
        {"n4", {"n1", 0, false}}, {"n5", {"n4", 0, false}}}},
      {"under another note, subtree along", 4, 2, 0,
       {{"n1", {std::nullopt, 0, false}}, {"n2", {std::nullopt, 1, false}}, {"n3", {std::nullopt, 2, false}},
        {"n4", {"n2", 0, true}}, {"n5", {"n4", 0, false}}}},
      {"to the root, negative sort", 4, std::nullopt, -1,
       {{"n1", {std::nullopt, 1, false}}, {"n2", {std::nullopt, 2, false}}, {"n3", {std::nullopt, 3, false}},
        {"n4", {std::nullopt, -1, true}}, {"n5", {"n4", 0, false}}}},
      {"past every sibling", 1, std::nullopt, 9,
       {{"n1", {std::nullopt, 9, true}}, {"n2", {std::nullopt, 1, false}}, {"n3", {std::nullopt, 2, false}},
        {"n4", {"n1", 0, false}}, {"n5", {"n4", 0, false}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_vault();
    put(1, std::nullopt, 0);
    put(2, std::nullopt, 1);
    put(3, std::nullopt, 2);
    put(4, 1, 0);
    put(5, 4, 0);
    const std::optional<std::string> destination = c.destination ? std::optional(hex(*c.destination)) : std::nullopt;
    auto moved = on_open_vault(state(), move_note_item, id_of(c.note), destination, c.sort);
    ASSERT_TRUE(moved) << moved.error();
    // Only the moved note is marked updated. Renumbered siblings keep their old time, and n5 keeps
    // its parent, since a subtree follows through its top note alone.
    EXPECT_EQ(places(), c.expected);
  }
}

TEST_F(TreeTest, MovesRefuseMissingNotesAndDestinationsInsideTheOwnSubtree) {
  // n1 > n2 > n3, and a root n4.
  struct Case {
    bool as_leaf;
    std::uint8_t note;
    std::string destination;
    std::string error;
  };
  const std::string kOwn = "A note cannot be moved into its own subtree";
  // A plain move refuses the note itself and anything below it, at any depth. The move as a leaf
  // is tried only with the note itself, because going under a former child is allowed there, as
  // the next test shows.
  const Case cases[] = {
      {false, 9, hex(4), "Note not found"},
      {true, 9, hex(4), "Note not found"},
      {false, 1, hex(9), "Destination note not found"},
      {true, 1, hex(9), "Destination note not found"},
      {false, 4, "AB" + hex(0xAB).substr(2), "Destination note not found"},  // compared as received
      {false, 1, hex(1), kOwn},
      {false, 1, hex(2), kOwn},
      {false, 1, hex(3), kOwn},
      {false, 2, hex(3), kOwn},
      {true, 1, hex(1), kOwn},
  };
  put(1, std::nullopt, 0);
  put(2, 1, 0);
  put(3, 2, 0);
  put(4, std::nullopt, 1);
  // Stored so that the destination spelled with a capital AB is refused for its spelling and not
  // because the note is absent.
  put(0xAB, std::nullopt, 2);
  // Refused moves must write nothing, so all cases can share this one tree and a single comparison
  // at the end.
  const auto before = places();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error + " " + c.destination);
    auto moved = c.as_leaf ? on_open_vault(state(), move_note_item_as_leaf, id_of(c.note), c.destination, 0)
                           : on_open_vault(state(), move_note_item, id_of(c.note), c.destination, 0);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), c.error);
  }
  EXPECT_EQ(places(), before);
}

TEST_F(TreeTest, MoveAsLeafLiftsTheChildrenToTheOldParentFirst) {
  // Roots n1 (0) and n2 (1); n1's children n3 (0) and n4 (5); n5 under n3.
  struct Case {
    std::string name;
    std::optional<std::uint8_t> destination;
    std::int64_t sort;
    std::map<std::string, Place> expected;
  };
  // Lifting comes first and keeps the children's numbers; only then is the slot opened. In the
  // second case the roots are n2 at 1, n3 at 0 and n4 at 5 after the lift, and n1 going to 0
  // pushes them to 2, 1 and 6. In the third, n1 goes under n3 and pushes n5 from 0 to 1. Lifted
  // children count as updated because their parent changed; notes that were merely renumbered do
  // not.
  const Case cases[] = {
      {"under another root: the children become roots with their numbers", 2, 0,
       {{"n1", {"n2", 0, true}}, {"n2", {std::nullopt, 1, false}}, {"n3", {std::nullopt, 0, true}},
        {"n4", {std::nullopt, 5, true}}, {"n5", {"n3", 0, false}}}},
      {"to the root: the lifted children are renumbered with the roots", std::nullopt, 0,
       {{"n1", {std::nullopt, 0, true}}, {"n2", {std::nullopt, 2, false}}, {"n3", {std::nullopt, 1, true}},
        {"n4", {std::nullopt, 6, true}}, {"n5", {"n3", 0, false}}}},
      {"under its own former child", 3, 0,
       {{"n1", {"n3", 0, true}}, {"n2", {std::nullopt, 1, false}}, {"n3", {std::nullopt, 0, true}},
        {"n4", {std::nullopt, 5, true}}, {"n5", {"n3", 1, false}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_vault();
    put(1, std::nullopt, 0);
    put(2, std::nullopt, 1);
    put(3, 1, 0);
    put(4, 1, 5);
    put(5, 3, 0);
    const std::optional<std::string> destination = c.destination ? std::optional(hex(*c.destination)) : std::nullopt;
    auto moved = on_open_vault(state(), move_note_item_as_leaf, id_of(1), destination, c.sort);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(places(), c.expected);
  }
}

TEST_F(TreeTest, MovesRecordTheStoredVersionAsBaseForEveryUpdatedNote) {
  put(1, std::nullopt, 0, "one");
  put(2, std::nullopt, 1, "two");
  put(3, 1, 0, "three");
  put(4, std::nullopt, 5, "four");
  with_vault([](vault::Vault& vault) {
    pair_device(vault, 1);
    pair_device(vault, 2);
  });
  // n1 alone to the root at 0: n3 is lifted and renumbered (two updates), n2 and n4 renumbered.
  ASSERT_TRUE(on_open_vault(state(), move_note_item_as_leaf, id_of(1), std::nullopt, 0));
  // Renumbering alone is enough for a base, though it leaves the update time as it was. n3 is
  // written twice in this move, and its base still holds the version from before the first write.
  with_vault([&](vault::Vault& vault) {
    for (std::uint8_t peer : {1, 2}) {
      EXPECT_EQ(base_of(vault, id_of(1), peer), (sync_store::BaseRecord{1, "n1", "one"}));
      EXPECT_EQ(base_of(vault, id_of(2), peer), (sync_store::BaseRecord{1, "n2", "two"}));
      EXPECT_EQ(base_of(vault, id_of(3), peer), (sync_store::BaseRecord{1, "n3", "three"}));
      EXPECT_EQ(base_of(vault, id_of(4), peer), (sync_store::BaseRecord{1, "n4", "four"}));
    }
  });
  // A base already stored stays: the next move does not overwrite it.
  put(2, std::nullopt, 1, "changed");
  ASSERT_TRUE(on_open_vault(state(), move_note_item, id_of(2), std::nullopt, 0));
  with_vault([&](vault::Vault& vault) {
    // The text stored now is "changed", but the base still says "two", the version from before the
    // first move.
    EXPECT_EQ(base_of(vault, id_of(2), 1), (sync_store::BaseRecord{1, "n2", "two"}));
  });
}

// --- deletion ----------------------------------------------------------------------------------

TEST_F(TreeTest, DeleteNoteKeepsASnapshotAndMovesTheChildrenToItsParent) {
  put(1, std::nullopt, 0);
  put(2, 1, 3, "the text");
  put(3, 2, 0);
  put(4, 2, 7);
  put(5, 1, 0);
  fold(2);
  ASSERT_TRUE(on_open_vault(state(), delete_note_item, id_of(2)));

  // The lifted children keep their numbers, so n3 arrives at 0 beside n5, which is also at 0.
  // Equal numbers among siblings are left as they are.
  const std::map<std::string, Place> expected = {
      {"n1", {std::nullopt, 0, false}}, {"n3", {"n1", 0, true}}, {"n4", {"n1", 7, true}}, {"n5", {"n1", 0, false}}};
  EXPECT_EQ(places(), expected);
  const auto snapshots = history(2);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].second.kind, SnapshotKind::Deletion);
  EXPECT_EQ(snapshots[0].second.note_title, "n2");
  EXPECT_EQ(snapshots[0].second.parent, hex(1));
  // The breadcrumb names the ancestors only, not the deleted note.
  EXPECT_EQ(snapshots[0].second.parent_breadcrumb, "n1");
  EXPECT_FALSE(snapshots[0].second.label);
  const auto stones = tombstones();
  ASSERT_EQ(stones.size(), 1u);
  EXPECT_EQ(stones[0].item, id_of(2));
  EXPECT_EQ(stones[0].kind, ItemKind::Note);

  // The view state went with the note, so the recovered note shows none.
  ASSERT_TRUE(on_open_vault(state(), recover_deleted_note_item, id_of(2)));
  EXPECT_EQ(on_open_vault(state(), load_note_record, id_of(2)).value()->view_state, "{}");
  EXPECT_EQ(on_open_vault(state(), delete_note_item, id_of(9)).error(), "Note not found");
}

TEST_F(TreeTest, DeleteSubtreeGoesBreadthFirstWithConsecutiveTombstones) {
  // n1 > {n2 (sort 1), n3 (sort 0)}; n4 under n2; n5 under n4; n6 a root left alone.
  put(1, std::nullopt, 0);
  // n2 is stored before n3 but sorts after it, so the order of deletion below can only come from
  // the sort numbers.
  put(2, 1, 1);
  put(3, 1, 0);
  put(4, 2, 0);
  put(5, 4, 0);
  put(6, std::nullopt, 1);
  auto deleted = on_open_vault(state(), delete_note_subtree_items, id_of(1));
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, 5u);

  const auto stones = tombstones();
  ASSERT_EQ(stones.size(), 5u);
  // Level by level: the top note, its children by sort number (n3 at 0 before n2 at 1), then n4
  // and n5.
  const std::vector<ItemId> order = {id_of(1), id_of(3), id_of(2), id_of(4), id_of(5)};
  for (std::size_t i = 0; i < stones.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stones[i].item, order[i]);
    EXPECT_EQ(stones[i].kind, ItemKind::Note);
    // The tombstones are numbered without a gap, in the order of deletion.
    EXPECT_EQ(stones[i].seq, stones[0].seq + i);
  }
  EXPECT_EQ(places(), (std::map<std::string, Place>{{"n6", {std::nullopt, 1, false}}}));
  // n5 is the last to go, after all its ancestors, yet its breadcrumb names all three. The path
  // must therefore come from the tree as it was before the first deletion.
  EXPECT_EQ(history(5).at(0).second.parent_breadcrumb, "n1 \u203A n2 \u203A n4");

  // A note without children counts as a subtree of one; the second call finds nothing and answers
  // with an error, not with 0.
  EXPECT_EQ(on_open_vault(state(), delete_note_subtree_items, id_of(6)).value(), 1u);
  EXPECT_EQ(on_open_vault(state(), delete_note_subtree_items, id_of(6)).error(), "Note not found");
}

// Unlike the deletion of a single note, which drops the view state, deleting a subtree leaves it
// stored, and the recovered note picks it up again under the same id.
TEST_F(TreeTest, DeleteSubtreeKeepsTheViewStateForARecoveredNote) {
  put(1, std::nullopt, 0);
  fold(1);
  ASSERT_TRUE(on_open_vault(state(), delete_note_subtree_items, id_of(1)));
  ASSERT_TRUE(on_open_vault(state(), recover_deleted_note_item, id_of(1)));
  EXPECT_NE(on_open_vault(state(), load_note_record, id_of(1)).value()->view_state, "{}");
}

TEST_F(TreeTest, NotesInAParentLoopCannotBeDeleted) {
  put(1, 1, 0);  // its own parent
  put(2, 3, 0);
  put(3, 2, 0);
  put(4, 3, 0);  // below the loop
  // Every deletion needs a snapshot with a breadcrumb, and the walk up from these notes never
  // reaches a root. n4 is not part of the loop, but its path leads into it. Both commands refuse
  // before anything is written, so all four notes stay and no tombstone or snapshot appears.
  for (std::uint8_t n : {1, 2, 4}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(on_open_vault(state(), delete_note_item, id_of(n)).error(), kLoop);
    EXPECT_EQ(on_open_vault(state(), delete_note_subtree_items, id_of(n)).error(), kLoop);
  }
  EXPECT_EQ(places().size(), 4u);
  EXPECT_TRUE(tombstones().empty());
  EXPECT_TRUE(history(1).empty());
}

// --- recovery ----------------------------------------------------------------------------------

TEST_F(TreeTest, RecoverBringsTheNoteBackLastUnderItsParentOnce) {
  put(1, std::nullopt, 0);
  // Tags, colour and the switched-off checkpoint are set here to show that recovery does not bring
  // them back.
  NoteMeta meta = note_meta("n2", hex(1), 0);
  meta.tags = std::vector<std::string>{"tag"};
  meta.note_color = "red";
  meta.auto_checkpoint = false;
  const std::string blob_a(32, 'a');
  const std::string blob_b(32, 'b');
  const std::string text = "tsl-blob:" + blob_b + " tsl-blob:" + blob_a + " tsl-blob:" + blob_b;
  put_note(id_of(2), meta, text);
  ASSERT_TRUE(on_open_vault(state(), delete_note_item, id_of(2)));
  // Added after the deletion, so the recovered note must come after it, at 5, and not return to
  // its old number 0.
  put(3, 1, 4);

  auto recovered = on_open_vault(state(), recover_deleted_note_item, id_of(2));
  ASSERT_TRUE(recovered) << recovered.error();
  EXPECT_EQ(*recovered, hex(2));
  EXPECT_EQ(places()["n2"], (Place{"n1", 5, true}));
  const NoteMeta back = stored_meta(id_of(2));
  EXPECT_TRUE(back.auto_checkpoint);
  EXPECT_FALSE(back.tags || back.note_color);
  // Recovery stamps the note as newly created; the old creation time is not restored.
  EXPECT_NE(back.created, kStamp);
  EXPECT_EQ(back.created, back.updated);
  // Each blob once and in sorted order, not in the order of the text, which links b first, then a,
  // then b again.
  EXPECT_EQ(back.blobs, (std::vector<std::string>{blob_a, blob_b}));
  EXPECT_EQ(on_open_vault(state(), load_note_record, id_of(2)).value()->content, text);
  // Recovery takes the tombstone away again, so the note is not stored and marked as deleted at
  // once. The deletion snapshot stays in the history.
  EXPECT_TRUE(tombstones().empty());
  EXPECT_EQ(history(2).size(), 1u);

  EXPECT_EQ(on_open_vault(state(), recover_deleted_note_item, id_of(2)).error(),
            "This deleted note has already been recovered");
  // n1 was never deleted and has no deletion snapshot, yet it gets the same answer: whether the
  // note exists is checked before any snapshot is looked for.
  EXPECT_EQ(on_open_vault(state(), recover_deleted_note_item, id_of(1)).error(),
            "This deleted note has already been recovered");
}

TEST_F(TreeTest, RecoverPutsTheNoteLastAmongTheRootsWhenItsParentIsGone) {
  put(1, std::nullopt, 0);
  put(2, 1, 0);
  put(3, std::nullopt, 6);
  // The child has to go first, so that its snapshot names n1 as the parent. Had n1 been deleted
  // first, n2 would have been lifted to the roots and its snapshot would name no parent.
  ASSERT_TRUE(on_open_vault(state(), delete_note_item, id_of(2)));
  ASSERT_TRUE(on_open_vault(state(), delete_note_item, id_of(1)));
  ASSERT_TRUE(on_open_vault(state(), recover_deleted_note_item, id_of(2)));
  // The recorded parent no longer exists, so the note becomes a root, one above n3 at 6.
  EXPECT_EQ(places()["n2"], (Place{std::nullopt, 7, true}));
}

TEST_F(TreeTest, RecoverNeedsADeletionSnapshotOfTheNote) {
  // Note 2 is absent and has a snapshot, but a manual one; only a snapshot of the deletion kind
  // can bring a note back.
  put_snapshot(id_of(7), snapshot_meta(hex(2), "2024-05-02T10:00:00Z", 1, SnapshotKind::Manual));
  EXPECT_EQ(on_open_vault(state(), recover_deleted_note_item, id_of(2)).error(), "Deletion snapshot not found");
  EXPECT_TRUE(places().empty());
}

}  // namespace
}  // namespace tsl::notes::testing
