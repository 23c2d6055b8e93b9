// The spelling rows through the dispatcher, with the system's Hunspell dictionaries.
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "dispatch/platform.h"
#include "spelling/spelling.h"
#include "support/dispatch_harness.h"
#include "support/temp_dir.h"

namespace tsl::dispatch {
namespace {

namespace fs = std::filesystem;
using spelling::DictionaryPicker;
using spelling::FileFilter;
using testing::call;

// Only the test of a real dictionary reads this folder, and it skips itself when en_US.aff is not
// there.
const fs::path kSystemDictionaries = "/usr/share/hunspell";
// Answers are compared as whole strings, so a new field or another field order in the status
// changes this constant too.
constexpr std::string_view kNoDictionaries = R"(ok:{"dictionaries":[],"personal":[]})";

// The dialog answered with a fixed choice; it keeps the filter it was shown.
DictionaryPicker scripted(Result<std::optional<fs::path>> choice, std::shared_ptr<std::optional<FileFilter>> shown) {
  // The closure owns the choice and hands out a copy on each call, so one picker can answer
  // several times. The filter goes through a shared pointer, because the picker itself is copied
  // into the platform and the test could not reach a filter stored inside it.
  return [choice = std::move(choice), shown = std::move(shown)](const FileFilter& filter) {
    *shown = filter;
    return choice;
  };
}

// Gives each test its own folder and application state. The dispatchers are made in the tests,
// since they differ in the platform they get.
class SpellingRowsTest : public ::testing::Test {
 protected:
  // The spelling folder is set before any command runs, because the first spelling command to
  // reach its body loads the state from there.
  SpellingRowsTest() : state_(dir_ / "a.vault", dir_ / "config.json") {
    (*lock_named(state_.spelling))->folder = folder();
  }

  fs::path folder() const { return dir_ / "spelling"; }

  // Must stay declared before state_: the state's paths are built from it, and reverse destruction
  // keeps the folder in place until the state is gone.
  tsl::testing::TempDir dir_;
  AppState state_;
};

TEST_F(SpellingRowsTest, ArgumentErrorsAnswerBeforeTheSpellingStateIsTouched) {
  Dispatcher dispatcher(state_, app::command_table());
  // The answer names the key before the command, the reverse of the parameter order here.
  const auto invalid = [](std::string_view command, std::string_view key, std::string_view reason) {
    return fmt::format("error:invalid args `{}` for command `{}`: {}", key, command, reason);
  };
  // A missing key is named twice, once by the outer message and once by the reason. For
  // spell_add_word without "word" the reason reads "command spell_add_word missing required key
  // word".
  const auto missing = [&](std::string_view command, std::string_view key) {
    return invalid(command, key, fmt::format("command {} missing required key {}", command, key));
  };
  struct Case {
    std::string_view name;
    std::string_view args;
    // Owns its text, unlike the two views above: the expected answers are built at run time, and a
    // view of such a temporary would dangle.
    std::string answer;
  };
  const Case cases[] = {
      // Arguments are read in row order, so the first bad one is the one reported.
      {"spell_check", R"({"markdown":"yes"})", missing("spell_check", "texts")},
      {"spell_check", R"({"texts":["a"],"markdown":"yes"})",
       invalid("spell_check", "markdown", R"(invalid type: string "yes", expected a boolean)")},
      {"spell_check", R"({"texts":"a","markdown":true})",
       invalid("spell_check", "texts", R"(invalid type: string "a", expected a sequence)")},
      {"spell_check", R"({"texts":[1],"markdown":true})",
       invalid("spell_check", "texts", "invalid type: integer `1`, expected a string")},
      {"spell_suggest", R"({"word":5})", invalid("spell_suggest", "word", "invalid type: integer `5`, expected a string")},
      {"spell_add_word", "{}", missing("spell_add_word", "word")},
      {"spell_remove_word", R"({"word":null})",
       invalid("spell_remove_word", "word", "invalid type: null, expected a string")},
      {"spell_remove_dictionary", R"({"name":true})",
       invalid("spell_remove_dictionary", "name", "invalid type: boolean `true`, expected a string")},
      {"spell_set_dictionary_active", R"({"active":true})", missing("spell_set_dictionary_active", "name")},
      {"spell_set_dictionary_active", R"({"name":"en_US","active":1})",
       invalid("spell_set_dictionary_active", "active", "invalid type: integer `1`, expected a boolean")},
      {"spell_set_dictionary_active", R"({"name":"en_US"})", missing("spell_set_dictionary_active", "active")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.name, c.args));
    EXPECT_EQ(call(dispatcher, c.name, c.args), c.answer);
  }
  // Loading the state creates the folder; no body ran, so nothing was loaded.
  EXPECT_FALSE(fs::exists(folder()));
  // A second sign beside the absent folder: the slot still holds no loaded state after all the
  // refused commands.
  EXPECT_EQ((*lock_named(state_.spelling))->state, nullptr);
}

TEST_F(SpellingRowsTest, WithoutDictionariesNothingIsMisspelled) {
  Dispatcher dispatcher(state_, app::command_table());
  EXPECT_EQ(call(dispatcher, "spell_check", R"({"texts":[],"markdown":false})"), "ok:[]");
  // The answer holds one list for each text, in the order given, so an empty text still takes its
  // place: three texts give three empty lists.
  EXPECT_EQ(call(dispatcher, "spell_check", R"({"texts":["qwzx blorp","","teh"],"markdown":true})"), "ok:[[],[],[]]");
  EXPECT_EQ(call(dispatcher, "spell_suggest", R"({"word":"teh"})"), "ok:[]");
  EXPECT_EQ(call(dispatcher, "spell_status"), kNoDictionaries);
}

TEST_F(SpellingRowsTest, AddingADictionaryNeedsADialogThatPicksAFile) {
  // One holder is shared by the three scripted pickers, so it ends up with the filter of the last
  // one that ran.
  auto shown = std::make_shared<std::optional<FileFilter>>();
  struct Case {
    std::string_view what;
    // Without a value the platform keeps its default, which stands for a program that has no file
    // dialog.
    std::optional<DictionaryPicker> picker;
    std::string_view answer;
  };
  const Case cases[] = {
      {"no dialog", std::nullopt, "error:No file dialog is available"},
      {"closed", scripted(std::optional<fs::path>(), shown), "error:CANCELLED"},
      {"dialog failed", scripted(fail("not a file path: content://x"), shown), "error:not a file path: content://x"},
      {"not a dictionary", scripted(std::optional<fs::path>(dir_ / "notes.txt"), shown),
       "error:Pick a Hunspell dictionary: its .dic or .aff file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Platform platform;
    if (c.picker) platform.pick_open_file = *c.picker;
    Dispatcher dispatcher(state_, app::command_table(platform));
    EXPECT_EQ(call(dispatcher, "spell_add_dictionary"), c.answer);
  }
  // Checked after the loop, since the first case has no picker and leaves the holder empty.
  ASSERT_TRUE(shown->has_value());
  EXPECT_EQ((*shown)->name, "Hunspell dictionary");
  EXPECT_EQ((*shown)->extensions, (std::vector<std::string>{"dic", "aff"}));
  Dispatcher dispatcher(state_, app::command_table());
  // None of the four refused attempts may leave a dictionary behind.
  EXPECT_EQ(call(dispatcher, "spell_status"), kNoDictionaries);
}

TEST_F(SpellingRowsTest, ManagesARealDictionaryThroughTheRows) {
  if (!fs::exists(kSystemDictionaries / "en_US.aff")) GTEST_SKIP() << "hunspell-en-us is not installed";
  Platform platform;
  // Only the .dic file is picked; the .aff file beside it is found by name. The filter holder is a
  // throwaway, as this test does not look at it.
  platform.pick_open_file = scripted(std::optional<fs::path>(kSystemDictionaries / "en_US.dic"),
                                      std::make_shared<std::optional<FileFilter>>());
  Dispatcher dispatcher(state_, app::command_table(platform));
  const std::string active = R"(ok:{"dictionaries":[{"name":"en_US","active":true}],"personal":[]})";
  // "The " takes units 0 to 3, the emoji 4 and 5, and "quick" 7 to 11, so "brwn" starts at 13 and
  // ends before 17.
  const std::string check = R"({"texts":["The 😀 quick brwn fox `teh`"],"markdown":true})";

  EXPECT_EQ(call(dispatcher, "spell_add_dictionary"), active);
  EXPECT_TRUE(fs::exists(folder() / "dictionaries" / "en_US.dic"));
  EXPECT_EQ(call(dispatcher, "spell_status"), active);
  // Positions count UTF-16 units (the emoji is two); Markdown code is passed over.
  EXPECT_EQ(call(dispatcher, "spell_check", check), "ok:[[[13,17]]]");
  // Without Markdown the backticks mean nothing, so "teh" at 23 to 26 is judged as well. The
  // second text has no mistakes and gets an empty list.
  EXPECT_EQ(call(dispatcher, "spell_check", R"({"texts":["The 😀 quick brwn fox `teh`", "fine"],"markdown":false})"),
            "ok:[[[13,17],[23,26]],[]]");
  // The full list depends on the installed dictionary, so the test asks only that it is not empty
  // and contains "brown".
  const std::string suggested = call(dispatcher, "spell_suggest", R"({"word":"brwn"})");
  EXPECT_TRUE(suggested.starts_with(R"(ok:[")")) << suggested;
  EXPECT_NE(suggested.find(R"("brown")"), std::string::npos) << suggested;

  // The word is trimmed before it is stored, and the next check must accept it at once, without a
  // reload.
  EXPECT_EQ(call(dispatcher, "spell_add_word", R"({"word":"  brwn "})"),
            R"(ok:{"dictionaries":[{"name":"en_US","active":true}],"personal":["brwn"]})");
  EXPECT_EQ(call(dispatcher, "spell_check", check), "ok:[[]]");
  // Trimming comes before the test for a single word, as the quoted text in the message has lost
  // its outer spaces.
  EXPECT_EQ(call(dispatcher, "spell_add_word", R"({"word":" two words "})"), R"(error:"two words" is not a single word)");
  // Removing the only personal word brings back the earlier status, and the misspelling is
  // reported again.
  EXPECT_EQ(call(dispatcher, "spell_remove_word", R"({"word":"brwn"})"), active);
  EXPECT_EQ(call(dispatcher, "spell_check", check), "ok:[[[13,17]]]");

  // An inactive dictionary stays in the status but neither judges words nor suggests any, so the
  // texts pass as if nothing were installed.
  EXPECT_EQ(call(dispatcher, "spell_set_dictionary_active", R"({"name":"en_US","active":false})"),
            R"(ok:{"dictionaries":[{"name":"en_US","active":false}],"personal":[]})");
  EXPECT_EQ(call(dispatcher, "spell_check", check), "ok:[[]]");
  EXPECT_EQ(call(dispatcher, "spell_suggest", R"({"word":"brwn"})"), "ok:[]");
  EXPECT_EQ(call(dispatcher, "spell_set_dictionary_active", R"({"name":"en_US","active":true})"), active);
  EXPECT_EQ(call(dispatcher, "spell_check", check), "ok:[[[13,17]]]");
  // Names are matched by exact case: en_us does not find en_US.
  EXPECT_EQ(call(dispatcher, "spell_set_dictionary_active", R"({"name":"en_us","active":true})"),
            "error:No dictionary named en_us");

  // The picker still returns the same file. An installed name is refused, not overwritten, so
  // replacing a dictionary takes a removal first.
  EXPECT_EQ(call(dispatcher, "spell_add_dictionary"), "error:en_US is installed already: remove it first to replace it");
  EXPECT_EQ(call(dispatcher, "spell_remove_dictionary", R"({"name":"en_US"})"), kNoDictionaries);
  // Removing is not idempotent: the second attempt reports the missing name.
  EXPECT_EQ(call(dispatcher, "spell_remove_dictionary", R"({"name":"en_US"})"), "error:No dictionary named en_US");
  EXPECT_EQ(call(dispatcher, "spell_check", check), "ok:[[]]");
}

TEST_F(SpellingRowsTest, AnOpenDialogHoldsUpNeitherTheCommandThreadNorOtherSpellingCommands) {
  auto release = std::make_shared<std::promise<void>>();
  // A shared future can be copied, so the picker that captures it can be copied into the platform
  // too.
  std::shared_future<void> released = release->get_future().share();
  Platform platform;
  platform.pick_open_file = [released](const FileFilter&) -> Result<std::optional<fs::path>> {
    // Stands for a dialog that the user leaves open: the picker blocks until the test sets the
    // promise.
    released.wait();
    return std::optional<fs::path>();
  };
  Dispatcher dispatcher(state_, app::command_table(platform));
  std::promise<std::string> picked;
  std::future<std::string> answer = picked.get_future();
  // Uses invoke with a callback because call hands back the finished answer and would wait for the
  // dialog. The callback refers to the local promise, which is why the test must collect the
  // answer before it returns.
  dispatcher.invoke(Invoke{"spell_add_dictionary"},
                    [&picked](Answer answered) { picked.set_value(testing::shown(answered)); });
  // Both answer while the dialog is still open.
  EXPECT_EQ(call(dispatcher, "spell_status"), kNoDictionaries);
  // The error is enough here: it shows that a command outside spelling ran to its answer.
  EXPECT_EQ(call(dispatcher, "get_all_notes"),
            "error:No database is open — pick or create one from the database menu");
  // Has to come before the wait for the answer, or the picker and the test would wait for each
  // other forever.
  release->set_value();
  EXPECT_EQ(answer.get(), "error:CANCELLED");
}

}  // namespace
}  // namespace tsl::dispatch
