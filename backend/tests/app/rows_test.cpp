// Every registered row against the argument rules, and the exact answers of the rows on a vault.
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "appearance/rows.h"
#include "backup/rows.h"
#include "diagnostics/rows.h"
#include "import/rows.h"
#include "dispatch/platform.h"
#include "keepasshttp/rows.h"
#include "notes/fixture.h"
#include "secure_clipboard/rows.h"
#include "support/dispatch_harness.h"
#include "vault_files/rows.h"

namespace tsl::dispatch {
namespace {

using notes::testing::hex;
using notes::testing::id_of;
using notes::testing::note_meta;
using testing::call;

// The kind of an argument selects the checks made on it: what a missing value, a null, a value of
// another JSON type and a malformed id must answer. Kinds that look alike in JSON stay apart when
// their checks differ, as with the four required texts kText, kIdText, kHistory and kId.
enum class Kind {
  kText,       // a text
  kIdText,     // a text the body checks as an id
  kHistory,    // a history id, never checked
  kBool,
  kInt,
  kTexts,      // a list of texts (the body may check them as ids)
  kId,         // checked by the dispatcher
  kOptText,
  kOptBool,
  kOptId,
  kOptIds,
  kAny,        // any JSON value, null included
  kOptValue,
};

// One argument of a row. The valid value is sent while another argument of the same row is under
// test, so it must get past the argument reader.
struct Param {
  std::string_view key;
  Kind kind;
  std::string_view valid;  // JSON; $N, $M, $T, $P, $S and $B name the seeded items
};

// A command and its arguments. A row with no parameters is only compared by name, since the
// argument test loops over parameters and makes no call for it.
struct Row {
  std::string_view name;
  std::vector<Param> params;
};

// The table must hold every registered command that is not listed as described elsewhere; a new
// command missing from both places fails the first test below. Where a row has a single argument,
// its valid value is never sent by the argument test, because that argument is always the one
// replaced. So `delete_note` does not delete the second note there.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"create_note", {{"title", Kind::kText, R"("x")"}, {"parentId", Kind::kOptText, R"("$N")"},
                       {"autoCheckpointEnabled", Kind::kOptBool, "false"}}},
      {"create_tag", {{"name", Kind::kText, R"("urgent")"}, {"color", Kind::kText, R"("#ff0000")"}}},
      {"create_template", {{"name", Kind::kText, R"("Form")"}, {"fields", Kind::kTexts, R"(["a"])"}}},
      {"delete_note", {{"id", Kind::kId, R"("$M")"}}},
      {"delete_note_subtree", {{"id", Kind::kId, R"("$M")"}}},
      {"delete_tag", {{"id", Kind::kIdText, R"("$T")"}}},
      {"delete_template", {{"id", Kind::kIdText, R"("$P")"}}},
      {"get_all_notes", {}},
      {"get_note", {{"id", Kind::kId, R"("$N")"}}},
      {"get_notes_for_ref_lookup", {}},
      {"get_tags", {}},
      {"get_templates", {}},
      {"move_note", {{"noteId", Kind::kId, R"("$N")"}, {"newParentId", Kind::kOptId, R"("$M")"},
                     {"newSortOrder", Kind::kInt, "0"}}},
      {"move_note_as_leaf", {{"noteId", Kind::kId, R"("$N")"}, {"newParentId", Kind::kOptId, R"("$M")"},
                             {"newSortOrder", Kind::kInt, "0"}}},
      {"set_note_auto_checkpoint_enabled", {{"noteId", Kind::kId, R"("$N")"}, {"enabled", Kind::kBool, "true"}}},
      {"update_note", {{"id", Kind::kId, R"("$N")"}, {"title", Kind::kText, R"("First")"},
                       {"content", Kind::kText, R"("hello")"}}},
      {"update_note_color", {{"noteId", Kind::kId, R"("$N")"}, {"color", Kind::kOptText, R"("red")"},
                             {"treatment", Kind::kOptText, R"("tint")"}}},
      {"update_note_filter_state", {{"noteId", Kind::kId, R"("$N")"}, {"key", Kind::kText, R"("f")"},
                                    {"filter", Kind::kOptValue, R"({"a":1})"}}},
      {"update_note_filters_enabled", {{"noteId", Kind::kId, R"("$N")"}, {"enabled", Kind::kBool, "true"}}},
      {"update_note_fold_state", {{"noteId", Kind::kIdText, R"("$N")"}, {"key", Kind::kText, R"("h1")"},
                                  {"collapsed", Kind::kBool, "true"}}},
      {"update_note_folds_enabled", {{"noteId", Kind::kId, R"("$N")"}, {"enabled", Kind::kBool, "true"}}},
      {"update_note_leaf_color", {{"noteId", Kind::kId, R"("$N")"}, {"color", Kind::kOptText, R"("blue")"}}},
      {"update_note_tags", {{"noteId", Kind::kId, R"("$N")"}, {"tags", Kind::kOptIds, R"(["$T"])"}}},
      {"update_note_view_position", {{"noteId", Kind::kId, R"("$N")"}, {"position", Kind::kAny, R"({"line":1})"}}},
      {"update_tag", {{"id", Kind::kIdText, R"("$T")"}, {"name", Kind::kText, R"("later")"},
                      {"color", Kind::kText, R"("#00ff00")"}}},
      {"update_template", {{"id", Kind::kIdText, R"("$P")"}, {"name", Kind::kText, R"("Form")"},
                           {"fields", Kind::kTexts, R"(["b"])"}}},
      {"create_note_snapshot", {{"noteId", Kind::kIdText, R"("$N")"}}},
      {"delete_all_note_snapshots", {{"historyId", Kind::kHistory, R"("$M")"}}},
      {"delete_content_blobs", {{"blobIds", Kind::kTexts, R"(["$B"])"}}},
      {"delete_history_snapshots", {{"snapshotIds", Kind::kTexts, R"(["$S"])"}}},
      {"delete_note_snapshot", {{"snapshotId", Kind::kIdText, R"("$S")"}}},
      {"export_markdown", {}},
      {"gc_note_blobs", {{"historyId", Kind::kHistory, R"("$N")"}}},
      {"get_deleted_note_histories", {}},
      {"get_image_blob", {{"id", Kind::kIdText, R"("$B")"}}},
      {"get_latest_snapshot_created_at", {{"historyId", Kind::kHistory, R"("$N")"}}},
      {"get_note_snapshots", {{"historyId", Kind::kHistory, R"("$N")"}}},
      {"history_snapshot_counts", {}},
      {"notes_with_conflicts", {}},
      {"preview_history_cleanup", {{"cutoffBefore", Kind::kOptText, R"("2024-01-01T00:00:00Z")"},
                                   {"historyIds", Kind::kTexts, R"(["$N"])"}, {"includeDeleted", Kind::kBool, "true"}}},
      {"preview_orphaned_blobs", {}},
      {"recover_deleted_note", {{"historyId", Kind::kId, R"("$M")"}}},
      {"save_image_blob", {{"noteId", Kind::kIdText, R"("$N")"}, {"bytesBase64", Kind::kText, R"("aGk=")"},
                           {"mime", Kind::kText, R"("image/png")"}}},
      {"set_note_snapshot_label", {{"snapshotId", Kind::kIdText, R"("$S")"}, {"label", Kind::kOptText, R"("kept")"}}},
      {"spell_add_dictionary", {}},
      {"spell_add_word", {{"word", Kind::kText, R"("zorblax")"}}},
      {"spell_check", {{"texts", Kind::kTexts, R"(["teh cat"])"}, {"markdown", Kind::kBool, "true"}}},
      {"spell_remove_dictionary", {{"name", Kind::kText, R"("en_US")"}}},
      {"spell_remove_word", {{"word", Kind::kText, R"("zorblax")"}}},
      {"spell_set_dictionary_active", {{"name", Kind::kText, R"("en_US")"}, {"active", Kind::kBool, "false"}}},
      {"spell_status", {}},
      {"spell_suggest", {{"word", Kind::kText, R"("teh")"}}},
      {"sync_cancel_join", {}},
      {"sync_finish_join", {{"passphrase", Kind::kText, R"("correct horse")"}, {"anyway", Kind::kOptBool, "true"}}},
      {"sync_join", {{"address", Kind::kText, R"("127.0.0.1:9")"}, {"code", Kind::kText, R"("004217")"},
                     {"deviceName", Kind::kText, R"("Laptop")"}}},
      {"sync_read_link", {{"link", Kind::kText, R"("tessaline://pair?a=192.168.1.24&p=51413&c=004217")"}}},
      {"sync_start_pairing", {{"deviceName", Kind::kText, R"("Desktop")"}}},
      // Sync runs, the listener and the paired devices.
      {"sync_forget_all", {}},
      {"sync_keep_conflict", {{"noteId", Kind::kIdText, R"("$N")"}, {"title", Kind::kText, R"("Mine")"},
                              {"content", Kind::kText, R"("typed here")"}}},
      {"sync_reconcile", {}},
      {"sync_set_listening", {{"on", Kind::kBool, "false"}}},
      {"sync_set_peer_address", {{"peer", Kind::kText, R"("0f0e0d0c0b0a09080706050403020100")"},
                                 {"address", Kind::kText, R"("10.0.0.1:1")"}}},
      {"sync_status", {}},
      {"sync_unpair", {{"peer", Kind::kText, R"("0f0e0d0c0b0a09080706050403020100")"}}},
  };
  return table;
}

// Kinds for which leaving the argument out must answer the same as null. kAny is not one of them:
// it takes null as a value, but its key has to be present.
bool optional_kind(Kind kind) {
  return kind == Kind::kOptText || kind == Kind::kOptBool || kind == Kind::kOptId || kind == Kind::kOptIds ||
         kind == Kind::kOptValue;
}

// A value of the wrong kind and the reader's text for it; none where every value is accepted.
std::optional<std::pair<std::string_view, std::string_view>> wrong_value(Kind kind) {
  // The texts follow the reader's own quoting: a string is shown in double quotes, an integer in
  // backquotes. The default branch serves the six kinds that read one text, ids included, since
  // the type is refused before an id is looked at.
  switch (kind) {
    case Kind::kBool:
    case Kind::kOptBool:
      return std::pair{R"("yes")", R"(invalid type: string "yes", expected a boolean)"};
    case Kind::kInt:
      return std::pair{R"("7")", R"(invalid type: string "7", expected i64)"};
    case Kind::kTexts:
    case Kind::kOptIds:
      return std::pair{"{}", "invalid type: map, expected a sequence"};
    case Kind::kAny:
    case Kind::kOptValue:
      // These kinds take any JSON, so there is no wrong type to send and the caller skips that
      // check.
      return std::nullopt;
    default:
      return std::pair{"5", "invalid type: integer `5`, expected a string"};
  }
}

// The type named when a required argument is null. It is asked only for required kinds other than
// kAny; an optional kind would fall into the default and get the wrong text, for example "a
// string" for kOptBool.
std::string_view expected_kind(Kind kind) {
  switch (kind) {
    case Kind::kBool:
      return "a boolean";
    case Kind::kInt:
      return "i64";
    case Kind::kTexts:
      return "a sequence";
    default:
      return "a string";
  }
}

// Lower-case hex runs of id length stand for fresh ids, which differ between two calls.
std::string masked(const std::string& answer) {
  // Static, so the pattern is compiled once. Two `create_note` calls both become `ok:"<id>"` and
  // can then be compared, while an error text without such a run stays as it is.
  static const std::regex id("[0-9a-f]{32}");
  return std::regex_replace(answer, id, "<id>");
}

// A vault with two notes, which the placeholders $N and $M name. The other four placeholders get
// their values from seed(), so a test that uses them through args() or fill() has to call seed()
// first.
class RowsTest : public notes::testing::NotesTest {
 protected:
  // The spelling folder is set under the fixture's own folder, since some rows add words and
  // dictionaries. The notes take the ids 1 and 2, the same numbers that fill() puts in for $N and
  // $M.
  RowsTest() {
    install();
    (*lock_named(state().spelling))->folder = dir_ / "spelling";
    put_note(id_of(1), note_meta("First"), "hello");
    put_note(id_of(2), note_meta("Second", std::nullopt, 1), "");
  }

  // Seeds the items that rows name by placeholder, through the dispatcher itself.
  void seed(Dispatcher& dispatcher) {
    // Each answer is the new item's id as a JSON string. The snapshot and the image need only $N,
    // which is known from the start, so they can be filled while the later members are still
    // empty.
    tag_ = unquoted(call(dispatcher, "create_tag", R"({"name":"seed","color":"#123456"})"));
    template_ = unquoted(call(dispatcher, "create_template", R"({"name":"Seed","fields":["x"]})"));
    snapshot_ = unquoted(call(dispatcher, "create_note_snapshot", fill(R"({"noteId":"$N"})")));
    blob_ = unquoted(call(dispatcher, "save_image_blob", fill(R"({"noteId":"$N","bytesBase64":"aGk=","mime":"image/png"})")));
  }

  // Takes the text out of an answer such as `ok:"abc"`: of its 8 characters, 4 are dropped in
  // front and 1 at the end, which leaves 3. The size test keeps the subtraction from wrapping
  // around on a short answer; such an answer comes back whole, and the expectation above reports
  // one that is not a string.
  static std::string unquoted(const std::string& answer) {
    EXPECT_TRUE(answer.starts_with("ok:\"")) << answer;
    return answer.size() > 5 ? answer.substr(4, answer.size() - 5) : answer;
  }

  // Replaces each placeholder wherever it stands, so `{"noteId":"$N"}` gets the first note's id
  // between the quotes that are already there.
  std::string fill(std::string_view text) const {
    std::string out(text);
    const std::pair<std::string_view, std::string> names[] = {{"$N", hex(1)}, {"$M", hex(2)}, {"$T", tag_},
                                                              {"$P", template_}, {"$S", snapshot_}, {"$B", blob_}};
    for (const auto& [name, value] : names) {
      // The search starts again from the beginning after each replacement. A value must therefore
      // not contain its own placeholder, or this loop would not end; a hex id has no dollar sign.
      for (auto at = out.find(name); at != std::string::npos; at = out.find(name)) out.replace(at, name.size(), value);
    }
    return out;
  }

  // The row's arguments with one of them replaced (or left out when `value` is none).
  std::string args(const Row& row, std::string_view key, std::optional<std::string_view> value) const {
    // For `update_note_leaf_color` with the key `color` and no value, only `{"noteId":"..."}`
    // remains. With the value `null` both members are there. The members keep the order of the
    // row.
    std::vector<std::string> members;
    for (const Param& p : row.params) {
      if (p.key != key) {
        // The valid value is already JSON, quotes included, so it goes in unquoted.
        members.push_back(fmt::format(R"("{}":{})", p.key, p.valid));
      } else if (value) {
        members.push_back(fmt::format(R"("{}":{})", p.key, *value));
      }
    }
    // In the format, the outer doubled braces print as one literal brace each and the inner pair
    // takes the joined members. Filling comes last, so placeholders also work in a replaced value.
    return fill(fmt::format("{{{}}}", fmt::join(members, ",")));
  }

  // Empty until seed() has run; before that, fill() turns $T, $P, $S and $B into nothing.
  std::string tag_, template_, snapshot_, blob_;
};

TEST_F(RowsTest, EveryRegisteredRowIsDescribedHere) {
  // Sets make the comparison independent of the order of registration, and it fails in both
  // directions: for a command without a row and for a row without a command.
  std::set<std::string_view> registered, described;
  for (const Command& command : app::command_table())
    EXPECT_TRUE(registered.insert(command.name).second) << command.name;
  // The shell and vault file rows change which vault is open, so they are described beside
  // their own tests (vault_files/rows_test.cpp), each side run on a fresh data folder. The secret
  // rows need a KeePass stand-in and a display (app/secret_rows_test.cpp), the import rows a
  // folder dialog and a folder to pick (import/rows_test.cpp).
  std::vector<Command> elsewhere;
  // Only the names of these commands are read and none is run, so empty platform arguments are
  // enough.
  vault_files::add_rows(elsewhere);
  backup::add_rows(elsewhere);
  app::add_platform_rows(elsewhere, {});
  appearance::add_rows(elsewhere, {});
  diagnostics::add_rows(elsewhere);
  keepasshttp::add_rows(elsewhere);
  secure_clipboard::add_rows(elsewhere);
  import_::add_rows(elsewhere, {});
  // A command that is listed here and also has a row in this table fails the comparison, because
  // its name is erased from one side only.
  for (const Command& command : elsewhere) registered.erase(command.name);
  for (const Row& row : rows()) described.insert(row.name);
  EXPECT_EQ(registered, described);
}

TEST_F(RowsTest, EveryArgumentFollowsTheReadingRules) {
  // One dispatcher and one vault serve the whole table, so what an accepted call changes is still
  // there for the rows after it. Calls are accepted mainly where an optional argument is left out
  // or null.
  Dispatcher dispatcher(state(), app::command_table());
  seed(dispatcher);
  for (const Row& row : rows()) {
    for (const Param& p : row.params) {
      SCOPED_TRACE(fmt::format("{} {}", row.name, p.key));
      // The expected refusal of the argument under test. For `get_note` without its id it reads:
      // error:invalid args `id` for command `get_note`: command get_note missing required key id.
      const auto invalid = [&](std::string_view reason) {
        return fmt::format("error:invalid args `{}` for command `{}`: {}", p.key, row.name, reason);
      };
      // Sends the row with valid values for all arguments but this one, so an error can be put
      // down to this argument.
      const auto answer = [&](std::optional<std::string_view> value) {
        return call(dispatcher, row.name, args(row, p.key, value));
      };
      if (optional_kind(p.kind)) {
        // Both calls really run and may each create an item, as `create_note` does when its parent
        // is left out. Their ids differ, so they are masked before the comparison.
        EXPECT_EQ(masked(answer(std::nullopt)), masked(answer("null")));
      } else {
        EXPECT_EQ(answer(std::nullopt), invalid(fmt::format("command {} missing required key {}", row.name, p.key)));
        // A null is a real value here and reaches the command. What it answers is not the point,
        // so only a refusal by the reader is ruled out.
        if (p.kind == Kind::kAny) {
          EXPECT_FALSE(answer("null").starts_with("error:invalid args"));
        } else {
          EXPECT_EQ(answer("null"), invalid(fmt::format("invalid type: null, expected {}", expected_kind(p.kind))));
        }
      }
      if (const auto wrong = wrong_value(p.kind)) {
        EXPECT_EQ(answer(wrong->first), invalid(wrong->second));
      }

      // The malformed ids below must answer alike whether the dispatcher or the command's body
      // checks them. A history id is left out because it is never checked, and plain texts and
      // lists have no such rule here.
      const bool checked_here = p.kind == Kind::kId || p.kind == Kind::kOptId || p.kind == Kind::kOptIds;
      if (!checked_here && p.kind != Kind::kIdText) continue;
      // A list kind needs the id wrapped as a list of one; sent as a bare text it would be refused
      // for its type before the id check.
      const auto as_value = [&](const std::string& id) {
        return p.kind == Kind::kOptIds ? fmt::format(R"(["{}"])", id) : fmt::format(R"("{}")", id);
      };
      // Exactly 32 characters with only the last one wrong, so it passes the length check and
      // fails on its digits.
      const std::string not_hex = "0123456789abcdef0123456789abcdez";
      // One below and one above the required length. The letter is a valid hex digit, so only the
      // length can be at fault.
      EXPECT_EQ(answer(as_value(std::string(31, 'a'))), "error:item id must be 32 hex characters, got 31");
      EXPECT_EQ(answer(as_value(std::string(33, 'a'))), "error:item id must be 32 hex characters, got 33");
      EXPECT_EQ(answer(as_value(not_hex)), "error:item id is not valid hex: " + not_hex);
      if (checked_here) {
        // Upper-case digits are accepted where the dispatcher reads the id. No item has this id,
        // so the command may still answer with an error of its own; only the two refusals of the
        // argument are ruled out.
        const std::string upper = "ABCDEF0123456789ABCDEF0123456789";
        const std::string upper_answer = answer(as_value(upper));
        EXPECT_FALSE(upper_answer.starts_with("error:item id")) << upper_answer;
        EXPECT_FALSE(upper_answer.starts_with("error:invalid args")) << upper_answer;
      }
    }
  }
}

// No items are seeded in this test, so the steps that list snapshots, conflicts, deleted histories
// or orphaned images expect empty answers.
TEST_F(RowsTest, RowsAnswerTheBodiesValuesAsCompactJson) {
  Dispatcher dispatcher(state(), app::command_table());
  const std::string n = hex(1);
  const std::string upper_n = [&] {
    std::string up = n;
    // The cast to unsigned char is needed because toupper is undefined for a negative char.
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up;
  }();
  // The id fills both `id` and `history_id`, which are equal for this note. The doubled braces are
  // escapes of the format: the view state is the text `{}` inside a JSON string, not an object.
  // The members must stand in this order, since answers are compared as text.
  const std::string first_note = fmt::format(
      R"({{"id":"{0}","parent_id":null,"title":"First","content":"hello","sort_order":0,)"
      R"("created_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:00:00Z","view_state":"{{}}",)"
      R"("history_id":"{0}","auto_checkpoint_enabled":true,"leaf_color":null,"note_color":null,)"
      R"("note_color_treatment":null,"tags":null}})",
      n);
  struct Step {
    std::string name;
    std::string args;
    std::string answer;
  };
  // The steps share one vault and their order matters. The note is read before its view state
  // changes, the filter is set to `[1]` before the step without a filter removes it, and
  // `sync_status` follows `sync_reconcile`, whose finished run it reports. 9223372036854775808 is
  // one more than the largest i64. A history id of 31 characters finds nothing in
  // `get_note_snapshots`, but `recover_deleted_note` refuses it for its length.
  const Step steps[] = {
      {"get_note", fmt::format(R"({{"id":"{}"}})", n), "ok:" + first_note},
      {"get_note", fmt::format(R"({{"id":"{}","extra":[1,2]}})", upper_n), "ok:" + first_note},
      {"get_note", fmt::format(R"({{"id":"{}"}})", hex(9)), "ok:null"},
      {"update_note_view_position", fmt::format(R"({{"noteId":"{}","position":null}})", n), "ok:null"},
      {"update_note_fold_state", fmt::format(R"({{"noteId":"{}","key":"h","collapsed":true}})", n), "ok:null"},
      {"update_note_filter_state", fmt::format(R"({{"noteId":"{}","key":"f","filter":[1]}})", n), "ok:null"},
      {"update_note_filter_state", fmt::format(R"({{"noteId":"{}","key":"f"}})", n), "ok:null"},
      {"update_note_fold_state", R"({"noteId":"abc","key":"h","collapsed":true})",
       "error:item id must be 32 hex characters, got 3"},
      {"get_latest_snapshot_created_at", fmt::format(R"({{"historyId":"{}"}})", n), "ok:null"},
      {"get_note_snapshots", R"({"historyId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})", "ok:[]"},
      {"get_latest_snapshot_created_at", R"({"historyId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})", "ok:null"},
      {"notes_with_conflicts", "{}", "ok:[]"},
      {"get_deleted_note_histories", "{}", "ok:[]"},
      {"history_snapshot_counts", "{}", "ok:[]"},
      {"delete_content_blobs", R"({"blobIds":[]})", "ok:0"},
      {"preview_orphaned_blobs", "{}", R"(ok:{"blob_ids":[],"count":0,"total_bytes":0})"},
      {"gc_note_blobs", R"({"historyId":"not an id"})", "ok:0"},
      {"get_image_blob", R"({"id":"zz"})", "error:item id must be 32 hex characters, got 2"},
      {"save_image_blob", R"({"noteId":"abc","bytesBase64":"aGk=","mime":"image/png"})",
       "error:item id must be 32 hex characters, got 3"},
      {"recover_deleted_note", R"({"historyId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
       "error:item id must be 32 hex characters, got 31"},
      {"move_note", fmt::format(R"({{"noteId":"{}","newSortOrder":1.5}})", n),
       "error:invalid args `newSortOrder` for command `move_note`: invalid type: floating point `1.5`, expected i64"},
      {"move_note", fmt::format(R"({{"noteId":"{}","newSortOrder":9223372036854775808}})", n),
       "error:invalid args `newSortOrder` for command `move_note`: invalid value: integer `9223372036854775808`, "
       "expected i64"},
      {"update_note_tags", fmt::format(R"({{"noteId":"abc","tags":["{}","xyz"]}})", n),
       "error:item id must be 32 hex characters, got 3"},
      {"update_note_tags", fmt::format(R"({{"noteId":"{}","tags":["{}","xyz"]}})", n, n),
       "error:item id must be 32 hex characters, got 3"},
      {"update_note", fmt::format(R"({{"id":"{}","title":"First","content":"hello"}})", n), "ok:false"},
      {"delete_note_subtree", fmt::format(R"({{"id":"{}"}})", hex(2)), "ok:1"},
      // No paired device: nothing to dial, nobody listed.
      {"sync_reconcile", "{}", "ok:[]"},
      {"sync_set_listening", R"({"on":false})", "ok:null"},
      {"sync_status", "{}",
       R"(ok:{"listeningPort":null,"deviceId":null,"peers":[],"reconciling":false,"activity":null,)"
       R"("lastRun":{"kind":"finished","direction":"outgoing","results":[],"changed":false,"error":null,"finishedAt":")"},
      {"sync_unpair", R"({"peer":"0f0e0d0c0b0a09080706050403020100"})", "ok:null"},
      {"sync_set_peer_address", R"({"peer":"0f0e0d0c0b0a09080706050403020100","address":"host:1"})",
       "error:host:1 is not an address and port, like 192.168.1.24:51413"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name + " " + step.args);
    const std::string answer = call(dispatcher, step.name, step.args);
    // The status ends with the time of the last run, which the run itself chose.
    if (step.name == "sync_status") {
      // The expected text stops just after the opening quote of `finishedAt`, so everything before
      // the time is still compared exactly.
      EXPECT_TRUE(answer.starts_with(step.answer)) << answer;
    } else {
      EXPECT_EQ(answer, step.answer);
    }
  }
  // The view state after the steps: the fold kept, the filter key removed again.
  const std::string after = call(dispatcher, "get_note", fmt::format(R"({{"id":"{}"}})", n));
  // The view state is JSON inside a JSON string, which is why its quotes appear with backslashes.
  // The null position and the removed filter leave no member behind, not even an empty one.
  EXPECT_NE(after.find(R"("view_state":"{\"folds\":{\"h\":true}}")"),
            std::string::npos)
      << after;
}

TEST_F(RowsTest, CreateNoteTakesAutomaticCheckpointsUnlessTurnedOff) {
  Dispatcher dispatcher(state(), app::command_table());
  struct Case {
    std::string_view args;
    std::string_view flag;
  };
  // Leaving the flag out, null and true all turn checkpoints on; only an explicit false turns them
  // off.
  const Case cases[] = {
      {R"({"title":"a"})", R"("auto_checkpoint_enabled":true)"},
      {R"({"title":"a","autoCheckpointEnabled":null,"parentId":null})", R"("auto_checkpoint_enabled":true)"},
      {R"({"title":"a","autoCheckpointEnabled":true})", R"("auto_checkpoint_enabled":true)"},
      {R"({"title":"a","autoCheckpointEnabled":false})", R"("auto_checkpoint_enabled":false)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string created = call(dispatcher, "create_note", c.args);
    // An assertion, not an expectation, because the next call is built from this id.
    ASSERT_TRUE(std::regex_match(created, std::regex(R"(ok:"[0-9a-f]{32}")"))) << created;
    // Dropping `ok:` leaves the id with its quotes, ready to stand as a JSON value.
    const std::string note = call(dispatcher, "get_note", fmt::format(R"({{"id":{}}})", created.substr(3)));
    EXPECT_NE(note.find(c.flag), std::string::npos) << note;
    // No case names a parent, once by leaving the key out and once by null where it is spelled
    // out, so each note is at the top level.
    EXPECT_NE(note.find(R"("parent_id":null)"), std::string::npos) << note;
  }
  // The parent id is optional, but one that is given still has to be well formed.
  EXPECT_EQ(call(dispatcher, "create_note", R"({"title":"a","parentId":"abc"})"),
            "error:item id must be 32 hex characters, got 3");
}

}  // namespace
}  // namespace tsl::dispatch
