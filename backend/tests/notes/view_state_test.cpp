/*
 * Runs the commands that change a note's view state against a vault and compares the JSON text
 * stored afterwards. The fixture puts one note, id_of(1), in place; tests change its state through
 * the update commands or plant a raw text with store_text, then read the result back with stored.
 * Further tests cover stored text that breaks the format, ids that are unknown or malformed, and
 * an AppState on which no vault was opened.
 */
#include "notes/view_state.h"

#include <cctype>
#include <functional>

#include <gtest/gtest.h>

#include "fixture.h"
#include "json/reader.h"
#include "notes/note_records.h"
#include "state/vault_gate.h"

namespace tsl::notes {
namespace {

using testing::id_of;
using testing::note_meta;
using testing::NotesTest;

class ViewStateTest : public NotesTest {
 protected:
  ViewStateTest() {
    install();
    put_note(id_of(1), note_meta("Viewed"), "text");
  }

  // An ASSERT inside the lambda leaves only the lambda, so a failed load is recorded as a failure
  // and the caller gets an empty string.
  std::string stored() {
    std::string text;
    with_vault([&](vault::Vault& vault) {
      auto loaded = load_view_state_json(vault, id_of(1));
      ASSERT_TRUE(loaded) << loaded.error();
      text = *loaded;
    });
    return text;
  }

  // A stored state written behind the commands' backs.
  void store_text(std::string_view text) {
    // The text is sealed into a row and put through the connection directly, so the parser never
    // sees it here. That lets a test store text the update commands would not write.
    with_vault([&](vault::Vault& vault) {
      auto row = vault::seal_view_state(vault, id_of(1), testing::bytes_of(text));
      ASSERT_TRUE(row) << row.error();
      ASSERT_TRUE(vault.connection().put_view_state_row(*row));
    });
  }

  static json::Value value(std::string_view text) {
    auto parsed = json::parse<json::Value>(text);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return one. A text that does not parse gives a default Value.
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed ? *parsed : json::Value();
  }
};

TEST_F(ViewStateTest, ANoteWithoutStateShowsAnEmptyObject) { EXPECT_EQ(stored(), "{}"); }

TEST_F(ViewStateTest, EachCommandWritesTheStateInItsWrittenForm) {
  // Steps run in order on one note; each row is the stored text after it.
  struct Step {
    std::string_view what;
    std::function<Result<void>(AppState&)> run;
    std::string_view after;
  };
  const ItemId note = id_of(1);
  // The fold command takes the id as hex text, the other commands take the ItemId itself.
  const std::string text_id = item_id_hex(note);
  // Each step starts from the text the step before it left, so reordering them changes the
  // expected texts. Setting a null position stores `"position":null`, but the next update reads
  // that as no position and leaves the member out. Turning folds off keeps an empty `folds`
  // object, while empty filters and switches that are off are not written.
  const Step steps[] = {
      {"fold a", [&](AppState& s) { return update_note_fold_state(s, text_id, "a", true); }, R"({"folds":{"a":true}})"},
      {"unfold a key never set", [&](AppState& s) { return update_note_fold_state(s, text_id, "zz", false); },
       R"({"folds":{"a":true}})"},
      {"filter false", [&](AppState& s) { return update_note_filter_state(s, note, "f", json::Value(false)); },
       R"({"folds":{"a":true},"filters":{"f":false}})"},
      {"position null", [&](AppState& s) { return update_note_view_position(s, note, json::Value()); },
       R"({"folds":{"a":true},"position":null,"filters":{"f":false}})"},
      {"folds on, a null position drops", [&](AppState& s) { return update_note_folds_enabled(s, note, true); },
       R"({"folds":{"a":true},"filters":{"f":false},"folds_enabled":true})"},
      {"position", [&](AppState& s) { return update_note_view_position(s, note, value(R"({"line":3})")); },
       R"({"folds":{"a":true},"position":{"line":3},"filters":{"f":false},"folds_enabled":true})"},
      {"folds off empties folds only", [&](AppState& s) { return update_note_folds_enabled(s, note, false); },
       R"({"folds":{},"position":{"line":3},"filters":{"f":false}})"},
      {"filters on", [&](AppState& s) { return update_note_filters_enabled(s, note, true); },
       R"({"folds":{},"position":{"line":3},"filters":{"f":false},"filters_enabled":true})"},
      {"filter null removes", [&](AppState& s) { return update_note_filter_state(s, note, "f", json::Value()); },
       R"({"folds":{},"position":{"line":3},"filters_enabled":true})"},
      {"filter absent removes", [&](AppState& s) { return update_note_filter_state(s, note, "g", std::nullopt); },
       R"({"folds":{},"position":{"line":3},"filters_enabled":true})"},
      {"filter set while on", [&](AppState& s) { return update_note_filter_state(s, note, "g", value("[1]")); },
       R"({"folds":{},"position":{"line":3},"filters":{"g":[1]},"filters_enabled":true})"},
      {"filters off empties filters", [&](AppState& s) { return update_note_filters_enabled(s, note, false); },
       R"({"folds":{},"position":{"line":3}})"},
  };
  // Taken before the first step, to show after the last one that view changes leave the note's
  // metadata as it was.
  const vault::NoteMeta before = stored_meta(note);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    auto done = step.run(state());
    // Ends the test at the first failed command, since the later rows depend on its result.
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(stored(), step.after);
  }
  EXPECT_EQ(stored_meta(note), before);
  auto record = on_open_vault(state(), load_note_record, note);
  // Both layers are checked before use: the call may fail, and it may succeed without a record.
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->view_state, R"({"folds":{},"position":{"line":3}})");
}

TEST_F(ViewStateTest, AStoredStateIsReadByItsRulesBeforeTheChange) {
  struct Case {
    std::string_view stored;
    std::string_view after;  // once "k" is folded
  };
  // Well-formed text keeps its folds and loses unknown members, so `x` survives beside `k` and
  // `extra` goes. Text that breaks a rule counts as an empty state as a whole: in the third row
  // even the valid `"x":true` is lost and only `k` remains. The update still succeeds in each
  // case.
  constexpr Case kCases[] = {
      {R"({"folds":{"x":true},"extra":[1,2]})", R"({"folds":{"k":true,"x":true}})"},
      {" {\"filters_enabled\":true}\n\t", R"({"folds":{"k":true},"filters_enabled":true})"},
      {R"({"folds":{"x":true},"folds":{}})", R"({"folds":{"k":true}})"},           // a member twice
      {R"({"folds":{"x":1}})", R"({"folds":{"k":true}})"},                           // not a boolean
      {R"({"folds_enabled":null})", R"({"folds":{"k":true}})"},
      {R"({"folds":{}} x)", R"({"folds":{"k":true}})"},
      {"not json", R"({"folds":{"k":true}})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    store_text(c.stored);
    auto done = update_note_fold_state(state(), item_id_hex(id_of(1)), "k", true);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(stored(), c.after);
  }
}

TEST_F(ViewStateTest, AStateThatIsNotTextFailsTheUpdateAndTheRecord) {
  // The byte 0xFF cannot occur in UTF-8. Unlike broken JSON, which is replaced by an empty state,
  // this makes both the update and the loading of the record fail.
  store_text("\xff");
  EXPECT_EQ(update_note_folds_enabled(state(), id_of(1), true).error(), "fold state is not valid UTF-8");
  EXPECT_EQ(on_open_vault(state(), load_note_record, id_of(1)).error(), "fold state is not valid UTF-8");
}

TEST_F(ViewStateTest, AnUnknownIdIsNotFoundAndAMalformedOneIsRefusedFirst) {
  EXPECT_EQ(update_note_folds_enabled(state(), id_of(7), true).error(), "Note not found");
  EXPECT_EQ(update_note_view_position(state(), id_of(7), json::Value()).error(), "Note not found");
  // No note is called `abc` either, yet the answer is about its length: the id's form is checked
  // before any lookup.
  EXPECT_EQ(update_note_fold_state(state(), "abc", "k", true).error(), "item id must be 32 hex characters, got 3");
  // Either case names the same note.
  std::string upper = item_id_hex(id_of(0xab));
  put_note(id_of(0xab), note_meta("Upper"));
  // std::toupper is undefined for negative values other than EOF, and a plain char may be
  // negative, hence the cast to unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(update_note_fold_state(state(), upper, "k", true));
}

TEST(ViewStateNoVault, TheCommandsAnswerTheNoVaultText) {
  tsl::testing::TempDir dir;
  // The state is only constructed, with no vault opened on it. The ids below are well formed, so
  // the error can't come from parsing them.
  AppState state(dir / "v.vault", dir / "config.json");
  EXPECT_EQ(update_note_fold_state(state, item_id_hex(id_of(1)), "k", true).error(), testing::kNoVault);
  EXPECT_EQ(update_note_folds_enabled(state, id_of(1), true).error(), testing::kNoVault);
  EXPECT_EQ(update_note_view_position(state, id_of(1), json::Value()).error(), testing::kNoVault);
}

}  // namespace
}  // namespace tsl::notes
