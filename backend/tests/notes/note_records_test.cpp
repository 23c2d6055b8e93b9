/*
 * Checks how stored note rows become the records sent to the page: single notes, the sorted full
 * list, its directly written JSON, the shortened list for reference lookup, and breadcrumbs. The
 * loaders take an open vault, so the tests call them through on_open_vault, which supplies the
 * vault or the no-vault error. Where two routes give the same answer, both run on the same data
 * and are compared. The fixture does not open a vault by itself, so each test calls install before
 * it puts any rows. Damaged or foreign rows go in through put_raw, since put_note takes only
 * proper note metadata.
 */
#include "notes/note_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "notes/view_state.h"
#include "state/vault_gate.h"

namespace tsl::notes {
namespace {

using testing::hex;
using testing::id_of;
using testing::note_meta;
using testing::NotesTest;

// Keeps the order of the list, which is what the sorting test compares.
std::vector<std::string> ids_of(const std::vector<Note>& notes) {
  std::vector<std::string> ids;
  for (const Note& note : notes) ids.push_back(note.id);
  return ids;
}

// No install call here: the fixture's slot stays empty, and on_open_vault answers before a loader
// can run.
TEST_F(NotesTest, EveryBodyAnswersTheNoVaultTextWithAnEmptySlot) {
  EXPECT_EQ(on_open_vault(state(), load_note_record, id_of(1)).error(), testing::kNoVault);
  EXPECT_EQ(on_open_vault(state(), list_all_notes).error(), testing::kNoVault);
  EXPECT_EQ(on_open_vault(state(), encode_all_notes).error(), testing::kNoVault);
  EXPECT_EQ(on_open_vault(state(), list_notes_for_ref_lookup).error(), testing::kNoVault);
}

TEST_F(NotesTest, AnEmptyVaultListsNothing) {
  install();
  auto all = on_open_vault(state(), list_all_notes);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(json::encode(*all), "[]");
  auto lookup = on_open_vault(state(), list_notes_for_ref_lookup);
  ASSERT_TRUE(lookup) << lookup.error();
  EXPECT_TRUE(lookup->empty());
}

TEST_F(NotesTest, ANewNoteIsSentWithDefaultsAndItsIdAsHistoryId) {
  install();
  put_note(id_of(0xab), note_meta("Fresh"));
  auto note = on_open_vault(state(), load_note_record, id_of(0xab));
  // The result has two layers, a load that may fail and a note that may be absent. The message
  // picks its text by the outer one, because error() may only be read when the load failed.
  ASSERT_TRUE(note && *note) << (note ? "null" : note.error());
  const std::string id = hex(0xab);
  // The view state is sent as a string that holds JSON, hence the quoted "{}". The raw pieces join
  // into one line without spaces, and the field order counts.
  EXPECT_EQ(json::encode(**note),
            R"({"id":")" + id + R"(","parent_id":null,"title":"Fresh","content":"","sort_order":0,)"
            R"("created_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:00:00Z","view_state":"{}",)"
            R"("history_id":")" + id + R"(","auto_checkpoint_enabled":true,"leaf_color":null,"note_color":null,)"
            R"("note_color_treatment":null,"tags":null})");
}

TEST_F(NotesTest, GetNoteAnswersNoneForAnUnknownIdAndKeepsAMissingParent) {
  install();
  put_note(id_of(2), note_meta("Orphan", hex(9)), "text");
  // An unknown id is a successful answer without a note, not an error.
  auto missing = on_open_vault(state(), load_note_record, id_of(3));
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(*missing);
  auto all = on_open_vault(state(), list_all_notes);
  ASSERT_TRUE(all && all->size() == 1);
  // Note 9 is not stored. The parent id is passed on as it stands instead of being cleared, and
  // the orphan stays in the list.
  EXPECT_EQ((*all)[0].parent_id, hex(9));
  EXPECT_EQ((*all)[0].content, "text");
}

TEST_F(NotesTest, ListsComeInSortOrderThenByIdText) {
  install();
  put_note(id_of(0xa0), note_meta("a0", std::nullopt, 5));
  put_note(id_of(0x0b), note_meta("0b", std::nullopt, 0));
  put_note(id_of(0xa1), note_meta("a1", std::nullopt, 0));
  put_note(id_of(0x0a), note_meta("0a", std::nullopt, 0));
  put_note(id_of(0xff), note_meta("ff", std::nullopt, -1));
  // Sort order decides first: 0xff leads with -1 and 0xa0 ends the list with 5, although its id is
  // smaller than 0xa1. The three notes with order 0 follow their ids, not the order in which they
  // were put.
  const std::vector<std::string> expected = {hex(0xff), hex(0x0a), hex(0x0b), hex(0xa1), hex(0xa0)};
  auto all = on_open_vault(state(), list_all_notes);
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(ids_of(*all), expected);
  // The row-level loader must give the same order as the list of records.
  with_vault([&](vault::Vault& vault) {
    auto sorted = load_notes_sorted(vault);
    ASSERT_TRUE(sorted) << sorted.error();
    std::vector<std::string> ids;
    for (const auto& row : *sorted) ids.push_back(item_id_hex(row.first));
    EXPECT_EQ(ids, expected);
  });
}

TEST_F(NotesTest, TheLookupListKeepsOnlyTextsWithAReferenceMarker) {
  struct Case {
    std::string_view text;
    bool kept;
  };
  // The test for a marker is a plain text search, so a reference inside a code block counts, and
  // so does one with a backslash before the bracket. The third text holds the pieces of a marker,
  // but nowhere "#ref" directly followed by a bracket.
  constexpr Case kCases[] = {
      {"```\n#ref[x]\n```", true},
      {"see #ref\\[x]", true},
      {"#ref but no bracket, #re[f", false},
      {"", false},
  };
  install();
  std::uint8_t n = 1;
  // Ids rise from 1 and the sort orders are equal, so the answer comes back in table order and can
  // be compared index by index below.
  for (const Case& c : kCases) put_note(id_of(n++), note_meta("t"), c.text);
  auto lookup = on_open_vault(state(), list_notes_for_ref_lookup);
  ASSERT_TRUE(lookup) << lookup.error();
  ASSERT_EQ(lookup->size(), std::size(kCases));
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].text);
    // A note without a marker stays in the list with its title and loses only its text.
    EXPECT_EQ((*lookup)[i].content, kCases[i].kept ? kCases[i].text : "");
    EXPECT_EQ((*lookup)[i].title, "t");
  }
}

TEST_F(NotesTest, ABodyThatIsNotTextFailsTheListAndTheNote) {
  install();
  put_note(id_of(1), note_meta("fine"));
  // The bytes 0xff and 0xfe occur in no valid UTF-8 text.
  put_raw(id_of(2), ItemKind::Note, vault::encode_note_meta(note_meta("bad")), "\xff\xfe");
  // One bad body fails the whole list although note 1 is fine, and the error names the note so
  // that it can be found. Loading that note alone gives the shorter text, since the caller already
  // knows the id.
  EXPECT_EQ(on_open_vault(state(), list_all_notes).error(), "note " + hex(2) + " body is not valid UTF-8");
  EXPECT_EQ(on_open_vault(state(), list_notes_for_ref_lookup).error(), "note " + hex(2) + " body is not valid UTF-8");
  EXPECT_EQ(on_open_vault(state(), load_note_record, id_of(2)).error(), "note body is not valid UTF-8");
}

TEST_F(NotesTest, GetNoteOnAnItemOfAnotherKindAnswersTheDecodingError) {
  install();
  put_raw(id_of(4), ItemKind::Blob, R"({"v":1,"mime":"image/png","bytes":3,"created":"x"})", "png");
  // The loader does not look at the kind of the item; it decodes the blob's metadata as a note's
  // and stops at the first required field it lacks. Column 50 is the closing brace of the JSON put
  // above.
  auto note = on_open_vault(state(), load_note_record, id_of(4));
  ASSERT_FALSE(note);
  EXPECT_EQ(note.error(), "failed to decode item payload: missing field `title` at line 1 column 50");
}

TEST_F(NotesTest, ASealedVaultListsItsNotesWithTheirViewState) {
  install("passphrase");
  put_note(id_of(1), note_meta("Sealed"), "secret text");
  // Turning folds on gives the note a view state of its own, so the list has to open this as well
  // as the text in a vault with a passphrase.
  ASSERT_TRUE(update_note_folds_enabled(state(), id_of(1), true));
  auto all = on_open_vault(state(), list_all_notes);
  ASSERT_TRUE(all && all->size() == 1) << (all ? "" : all.error());
  EXPECT_EQ((*all)[0].content, "secret text");
  EXPECT_EQ((*all)[0].view_state, R"({"folds":{},"folds_enabled":true})");
}

// The answer of get_all_notes is written straight from the rows: it must be the list's own JSON,
// order, texts, view states and failures alike.
TEST_F(NotesTest, TheWrittenListIsTheJsonOfTheList) {
  struct Case {
    const char* name;
    std::optional<std::string> passphrase;
    // Runs after install, because each case gets a new vault and rows put earlier would be lost.
    std::function<void()> fill;
  };
  const std::vector<Case> cases = {
      {"empty", std::nullopt, [] {}},
      {"sort order, then id, with texts that need escapes", std::nullopt,
       [this] {
         // The child 0x0b sorts before its parent 0xa0, and the texts hold a quote, a backslash, a
         // line break, a tab and non-ASCII letters, which the direct writer must escape exactly as
         // the general encoder does.
         put_note(id_of(0xa0), note_meta("a0", std::nullopt, 5), "quote \" and \\ and\nline");
         put_note(id_of(0x0b), note_meta("0b", hex(0xa0), 0), "");
         put_note(id_of(0xa1), note_meta("a1", std::nullopt, 0), "tab\there \u00e9\u2603");
         put_note(id_of(0xff), note_meta("ff", std::nullopt, -1), "first");
       }},
      {"sealed, with a view state", "passphrase",
       [this] {
         put_note(id_of(1), note_meta("Sealed"), "secret text");
         put_note(id_of(2), note_meta("Other", hex(1)), "more");
         ASSERT_TRUE(update_note_folds_enabled(state(), id_of(1), true));
       }},
      {"a body that is not text", std::nullopt,
       [this] {
         put_note(id_of(1), note_meta("fine"));
         put_raw(id_of(2), ItemKind::Note, vault::encode_note_meta(note_meta("bad")), "\xff\xfe");
       }},
      {"two bodies that are not text, the first of them named", std::nullopt,
       [this] {
         // The rows go in out of id order, so if the two routes stopped at different bad notes,
         // their errors would name different ids.
         put_raw(id_of(3), ItemKind::Note, vault::encode_note_meta(note_meta("bad")), "\xff");
         put_note(id_of(1), note_meta("fine"));
         put_raw(id_of(2), ItemKind::Note, vault::encode_note_meta(note_meta("worse")), "\xfe");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *lock_named(state().vault).value() = std::nullopt;
    // The slot is emptied before the file is removed, so the old vault is closed by then and
    // install can start afresh. Removing a file that is not there is no error, so the first case
    // needs no special treatment.
    std::filesystem::remove(dir_ / "notes.vault");
    install(c.passphrase);
    c.fill();
    auto listed = on_open_vault(state(), list_all_notes);
    auto written = on_open_vault(state(), encode_all_notes);
    // Both routes must succeed or fail together; only then is it valid to read the value or the
    // error of both below.
    ASSERT_EQ(bool(listed), bool(written));
    if (listed) {
      EXPECT_EQ(written->text, json::encode(*listed));
    } else {
      EXPECT_EQ(written.error(), listed.error());
    }
  }
}

// The same table over a list of notes and over the stored vault read one ancestor at a time:
// both forms name the same ancestors and fail the same way.
TEST_F(NotesTest, ABreadcrumbJoinsTheAncestorsRootFirst) {
  install("passphrase");
  const std::string root = hex(1), child = hex(2), gone = hex(9), loop_a = hex(5), loop_b = hex(6), tag = hex(7);
  put_note(id_of(1), note_meta("Root"));
  put_note(id_of(2), note_meta("Child", root));
  // The parent of Stray was never stored. A walk that meets a missing ancestor ends there and
  // keeps what it has collected, so the breadcrumb is just "Stray".
  put_note(id_of(3), note_meta("Stray", gone));
  put_note(id_of(5), note_meta("A", loop_b));
  put_note(id_of(6), note_meta("B", loop_a));
  put_raw(id_of(7), ItemKind::Tag, R"({"v":1,"name":"t","color":null})", std::nullopt);
  put_note(id_of(8), note_meta("Under a tag", tag));
  // This id has letters in it, so its upper-case form differs and can show that parents are
  // matched by exact text.
  put_note(id_of(10, 0xbc), note_meta("Lettered"));
  std::string upper = hex(10, 0xbc);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  struct Case {
    std::optional<std::string> parent;
    std::string breadcrumb;  // empty with an error
    std::string_view error;
  };
  // The argument is the parent's id, so the breadcrumb ends with the parent's own title. A parent
  // that is missing, of another kind or not an id gives an empty breadcrumb without an error; only
  // a loop fails.
  const Case cases[] = {
      {std::nullopt, "", ""},
      {root, "Root", ""},
      {child, "Root \u203A Child", ""},
      {hex(3), "Stray", ""},
      {gone, "", ""},
      {loop_a, "", "Cannot checkpoint a note with a circular parent chain"},
      // Only note rows under their own lower-case ids are ancestors.
      {tag, "", ""},
      {hex(8), "Under a tag", ""},
      {hex(10, 0xbc), "Lettered", ""},
      {upper, "", ""},
      {"not an id", "", ""},
  };
  with_vault([&](vault::Vault& vault) {
    auto notes = vault::list_notes(vault, ItemKind::Note);
    ASSERT_TRUE(notes) << notes.error();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.parent.value_or("none"));
      // One overload walks a list already loaded, the other reads the vault row by row. Both give
      // the same result type, so one loop can check them.
      for (auto breadcrumb : {note_breadcrumb(*notes, c.parent), note_breadcrumb(vault, c.parent)}) {
        if (c.error.empty()) {
          ASSERT_TRUE(breadcrumb) << breadcrumb.error();
          EXPECT_EQ(*breadcrumb, c.breadcrumb);
        } else {
          EXPECT_EQ(breadcrumb.error(), c.error);
        }
      }
    }
  });
  // The arrow takes three bytes in UTF-8 and the spaces one each, which matters wherever
  // breadcrumb sizes are counted in bytes.
  EXPECT_EQ(std::string_view(" \u203A ").size(), 5u);
}

// Read from the vault, a breadcrumb opens the ancestors alone: a damaged note elsewhere leaves it
// be, and a damaged ancestor fails it with its decoding error.
TEST_F(NotesTest, AStoredBreadcrumbOpensOnlyTheAncestors) {
  install();
  put_note(id_of(1), note_meta("Root"));
  // Valid JSON, but without the title a note must have. It is seven characters long, hence column
  // 7 in the error below.
  put_raw(id_of(2), ItemKind::Note, R"({"v":1})", "");
  put_note(id_of(3), note_meta("Under the damaged one", hex(2)));
  with_vault([&](vault::Vault& vault) {
    auto clear = note_breadcrumb(vault, hex(1));
    ASSERT_TRUE(clear) << clear.error();
    EXPECT_EQ(*clear, "Root");
    EXPECT_EQ(note_breadcrumb(vault, hex(3)).error(), "failed to decode item payload: missing field `title` at line 1 column 7");
  });
}

}  // namespace
}  // namespace tsl::notes
