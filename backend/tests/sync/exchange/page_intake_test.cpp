// A received Send page is checked whole before any of it is applied: notes not asked for, fields
// a local save would not store, and entries naming an item of another kind are refused, and a
// page that passes is applied in one transaction.
#include "sync/exchange/page_intake.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "notes/field_checks.h"
#include "sync/fixture.h"

namespace tsl::sync {
namespace {

using testing::body_of;
using testing::Device;
using testing::hex;
using testing::id_of;
using testing::note_meta;

// Covers the two steps of taking in a page: check_page judges it against the vault and the list of
// awaited note ids, and apply_page writes it. A page that passes takes its notes off the list,
// which therefore carries state from one page to the next; a refused page leaves it alone. The
// fixture awaits a single id, that of wanted_note, so a test needing more brings its own list. The
// last two tests call apply_page without a check before it, to look at the transaction alone.
class PageIntake : public ::testing::Test {
 protected:
  PageIntake() { a_.pair(b_); }

  NoteBody wanted_note() { return body_of(id_of(1), note_meta("Received"), "received text\n"); }

  // Must stay above the devices, which are built from it: members are constructed in this order
  // and destroyed in reverse, so the directory outlives both.
  tsl::testing::TempDir dir_;
  Device a_{dir_, "laptop", 0xA1};
  Device b_{dir_, "desktop", 0xB2};
  AwaitedNotes awaited_{hex(1)};
};

// The lambdas in the table capture nothing, so they convert to this plain function pointer. The
// error is given without the "note <id>: " prefix that the test puts in front.
struct BadNote {
  std::string_view name;
  void (*spoil)(NoteBody&);
  std::string error;
};

TEST_F(PageIntake, RefusesAPageWithAFieldALocalSaveWouldNotStore) {
  const std::string note = "note " + hex(1) + ": ";
  const BadNote cases[] = {
      {"created not a date", [](NoteBody& n) { n.created = "not a date"; }, "its created \"not a date\" is not a time"},
      {"updated out of range", [](NoteBody& n) { n.updated = "9999-99-99"; }, "its updated \"9999-99-99\" is not a time"},
      {"month 13", [](NoteBody& n) { n.updated = "2024-13-01T00:00:00Z"; },
       "its updated \"2024-13-01T00:00:00Z\" is not a time"},
      {"leaf colour markup", [](NoteBody& n) { n.leaf_color = "<script>"; }, "\"<script>\" is not a colour"},
      {"note colour escaping its style", [](NoteBody& n) { n.note_color = "red;background:url(x)"; },
       "\"red;background:url(x)\" is not a colour"},
      {"treatment markup", [](NoteBody& n) { n.note_color_treatment = "a b"; }, "\"a b\" is not a colour treatment"},
      {"parent not an id", [](NoteBody& n) { n.parent = "zz"; }, "its parent: " + parse_item_id("zz").error()},
      {"tag not an id", [](NoteBody& n) { n.tags = std::vector<std::string>{hex(2), "x"}; },
       "its tag: " + parse_item_id("x").error()},
      {"text past the limit",
       [](NoteBody& n) { n.content = std::string(notes::kMaxNoteBytes - n.title.size() + 1, 'x'); },
       "Note is too large (32 MiB); the limit is 32 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    message::Send page;
    // The good note comes first, so a check that took notes off the list as it went would already
    // have removed id 2 when it reached the bad one.
    page.notes = {body_of(id_of(2), note_meta("Fine"), "fine\n"), wanted_note()};
    c.spoil(page.notes[1]);
    // Both ids are awaited, which leaves the spoiled field as the only ground for refusal.
    AwaitedNotes awaited{hex(1), hex(2)};
    auto checked = check_page(a_.vault(), page, awaited);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), note + c.error);
    EXPECT_EQ(awaited.size(), 2u) << "a refused page takes nothing off the list";
  }
}

TEST_F(PageIntake, TakesTheFieldsAndSizesALocalSaveStores) {
  message::Send page;
  page.notes = {wanted_note()};
  NoteBody& note = page.notes[0];
  note.leaf_color = "";
  note.note_color = "#89b4fa";
  note.note_color_treatment = "wash";
  // Years before zero and beyond four digits are valid times here; what the refused
  // "2024-13-01T00:00:00Z" gets wrong is its month.
  note.created = "-0044-03-15T12:00:00Z";
  note.updated = "10000-01-31T23:59:59Z";
  // Title and content share one limit. This fills it exactly, and one byte more is what the
  // refusal table uses.
  note.content = std::string(notes::kMaxNoteBytes - note.title.size(), 'x');
  ASSERT_TRUE(check_page(a_.vault(), page, awaited_));
  EXPECT_TRUE(awaited_.empty());
}

TEST_F(PageIntake, RefusesANoteNotAskedForOrSentTwice) {
  message::Send unasked;
  unasked.notes = {body_of(id_of(7), note_meta("Pushed"), "pushed\n")};
  EXPECT_EQ(check_page(a_.vault(), unasked, awaited_).error(), "note " + hex(7) + " was not asked for");
  message::Send twice;
  // The id is awaited, so only the repeat within the page can be refused. That refusal must leave
  // the id on the list, or the single copy below would not pass.
  twice.notes = {wanted_note(), wanted_note()};
  EXPECT_EQ(check_page(a_.vault(), twice, awaited_).error(), "note " + hex(1) + " came twice on one page");
  message::Send once;
  once.notes = {wanted_note()};
  ASSERT_TRUE(check_page(a_.vault(), once, awaited_));
  EXPECT_EQ(check_page(a_.vault(), once, awaited_).error(), "note " + hex(1) + " was not asked for")
      << "a note comes once in a whole exchange";
}

// The kind of the stored item decides, for entries and deletions alike. The id is valid and the
// claimed kind exists, so only a look into the vault can reveal the mismatch.
TEST_F(PageIntake, RefusesAnEntryOrDeletionNamingAStoredItemOfAnotherKind) {
  a_.put_note(id_of(3), note_meta("Kept"), "kept text\n");
  message::Send tag;
  tag.catalogue = {CatalogueEntry{hex(3), static_cast<std::int64_t>(ItemKind::Tag), json::Value()}};
  EXPECT_EQ(check_page(a_.vault(), tag, awaited_).error(), "tag " + hex(3) + ": it names a stored note, not a tag");
  message::Send deletion;
  deletion.deletions = {Deletion{hex(3), 5, static_cast<std::int64_t>(ItemKind::Template)}};
  EXPECT_EQ(check_page(a_.vault(), deletion, awaited_).error(),
            "the deletion of template " + hex(3) + ": it names a stored note, not a template");
  EXPECT_EQ(a_.text(id_of(3)), "kept text\n");
}

TEST_F(PageIntake, APageThatFailsWhileAppliedLeavesNothingOfItself) {
  message::Send page;
  page.notes = {wanted_note()};
  // A snapshot that cannot be sealed fails the page after its note was written.
  SnapshotPayload broken;
  broken.id = "not an id";
  page.snapshots = {broken};
  ReconcileCounts counts;
  SnapshotRun run;
  auto applied = apply_page(a_.vault(), b_.id(), page, true, counts, run);
  ASSERT_FALSE(applied);
  // The note had already been written when the snapshot failed, so its absence shows the rollback.
  EXPECT_FALSE(a_.meta(id_of(1)).has_value());
  EXPECT_EQ(counts, ReconcileCounts{}) << "a page rolled back counts for nothing";
  // SQLite leaves autocommit mode while a transaction is open. One left behind by the failure
  // would draw later writes into it.
  EXPECT_TRUE(a_.store().in_autocommit());
}

TEST_F(PageIntake, APageIsOneCommit) {
  message::Send page;
  for (int i = 1; i <= 5; ++i) page.notes.push_back(body_of(id_of(i), note_meta("Note"), "text\n"));
  int commits = 0;
  // The hook runs at each commit on this connection. The comma expression counts and then returns
  // 0; any other value would make SQLite turn the commit into a rollback.
  sqlite3_commit_hook(
      a_.store().handle(), [](void* count) { return ++*static_cast<int*>(count), 0; }, &commits);
  ReconcileCounts counts;
  SnapshotRun run;
  auto applied = apply_page(a_.vault(), b_.id(), page, true, counts, run);
  // Removed before the assertion, which may leave the test early: the hook points at a local
  // counter, while the connection belongs to the fixture and lives longer.
  sqlite3_commit_hook(a_.store().handle(), nullptr, nullptr);
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(counts.received, 5u);
  // Five notes written in transactions of their own would count at least five commits.
  EXPECT_EQ(commits, 1);
}

}  // namespace
}  // namespace tsl::sync
