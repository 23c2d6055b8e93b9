/*
 * Loads, lists and saves a spelling folder on disk. The settings come from spelling.json and the
 * dictionaries from .aff and .dic pairs in a subfolder; loading joins both in one SpellingState,
 * from which the status is made and the settings are saved. Broken settings fail the whole load,
 * while a broken pair is only left out with a logged warning.
 */
#include "spelling/store.h"

#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "json/record.h"
#include "spelling_fixture.h"

namespace tsl::spelling {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using testing::write_small_pair;

TEST(LoadSpelling, CreatesTheFoldersAndWritesNoSettingsFile) {
  TempFolder temp;
  // Two levels are missing here, so loading has to create the parent folders as well.
  const auto folder = temp.path() / "data" / "spelling";
  Result<SpellingState> state = load_spelling(folder);
  ASSERT_TRUE(state) << state.error();
  EXPECT_TRUE(std::filesystem::is_directory(folder / "dictionaries"));
  EXPECT_FALSE(std::filesystem::exists(folder / "spelling.json"));
  EXPECT_EQ(json::encode(spelling_status(*state)), R"({"dictionaries":[],"personal":[]})");
}

TEST(LoadSpelling, RefusesAFolderThatCannotBeCreated) {
  TempFolder temp;
  // A plain file stands where a parent folder is needed, which makes creation fail whatever the
  // user's permissions are.
  write_file(temp.path() / "file", "");
  const auto folder = temp.path() / "file" / "spelling";
  EXPECT_EQ(load_spelling(folder).error(), "Could not create " + folder.string() + ": Not a directory");
}

TEST(LoadSpelling, ReadsTheSettingsAsSetsAndSavesThemInThePrettyForm) {
  struct Case {
    std::string_view file;
    std::string_view saved;
  };
  const Case cases[] = {
      {"{}", "{\n  \"inactive\": [],\n  \"personal\": []\n}"},
      {R"({"personal":["Foo"],"theme":"dark"})", "{\n  \"inactive\": [],\n  \"personal\": [\n    \"Foo\"\n  ]\n}"},
      {R"( {"personal":["b","a","b"]} )", "{\n  \"inactive\": [],\n  \"personal\": [\n    \"a\",\n    \"b\"\n  ]\n}"},
      {R"({"inactive":["de_DE"]})", "{\n  \"inactive\": [\n    \"de_DE\"\n  ],\n  \"personal\": []\n}"},
      {R"({"personal":["a\"b\\c\u0001","\u00e9"]})",
       "{\n  \"inactive\": [],\n  \"personal\": [\n    \"a\\\"b\\\\c\\u0001\",\n    \"\u00e9\"\n  ]\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder temp;
    write_file(temp.path() / "spelling.json", c.file);
    Result<SpellingState> state = load_spelling(temp.path());
    ASSERT_TRUE(state) << state.error();
    ASSERT_TRUE(save_spelling(*state));
    EXPECT_EQ(read_file(temp.path() / "spelling.json"), c.saved);
  }
}

TEST(LoadSpelling, ReportsACorruptSettingsFileAndLeavesItAlone) {
  // In turn: null in place of a list, text after the object, a repeated field and an element of
  // the wrong type.
  for (std::string_view corrupt : {R"({"inactive":null})", "{} x", R"({"personal":[],"personal":[]})", R"({"personal":[1]})"}) {
    SCOPED_TRACE(corrupt);
    TempFolder temp;
    write_file(temp.path() / "spelling.json", corrupt);
    // The second attempt shows that the first did not move, repair or replace the file: it must
    // fail in the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
      Result<SpellingState> state = load_spelling(temp.path());
      ASSERT_FALSE(state);
      EXPECT_TRUE(state.error().starts_with("spelling.json is corrupt: ")) << state.error();
      EXPECT_NE(state.error().find(" at line 1 column "), std::string::npos) << state.error();
    }
    EXPECT_EQ(read_file(temp.path() / "spelling.json"), corrupt);
  }
}

TEST(ListDictionaries, CountsOnlyAffFilesWithARegularDicBeside) {
  TempFolder temp;
  const auto dictionaries = temp.path() / "dictionaries";
  for (std::string_view file : {"en_US.aff", "en_US.dic", "fr.aff", "nl.dic", "DE.AFF", "DE.dic", "Zz.aff", "Zz.dic",
                                "aa.aff", "aa.dic", "en.aff", "en.dic", "en_GB.aff", "en_GB.dic", "de.frami.aff",
                                "de.frami.dic", "readme.txt"}) {
    // The files are empty, so the listing must go by names and file types and not by content.
    write_file(dictionaries / file, "");
  }
  std::filesystem::create_directories(dictionaries / "dir.aff");
  std::filesystem::create_directories(dictionaries / "folder.dic");
  write_file(dictionaries / "folder.aff", "");
  // "fr" and "nl" lack their other half, DE.AFF has its extension in capitals, and folder.dic is a
  // directory. Order is by byte, so "Zz" precedes "aa"; only the last extension is cut off, which
  // keeps "de.frami" whole.
  EXPECT_EQ(list_dictionaries(temp.path()),
            (std::vector<std::string>{"Zz", "aa", "de.frami", "en", "en_GB", "en_US"}));
  // A folder that does not exist counts as having no dictionaries and is not an error.
  EXPECT_TRUE(list_dictionaries(temp.path() / "absent").empty());
}

// The mutex lets the log sink add warnings from whichever thread logs them.
struct Captured {
  std::mutex mutex;
  std::vector<std::string> warnings;
};

TEST(LoadDictionaries, LeavesOutAPairThatCannotBeReadAndLogsWhy) {
  TempFolder temp;
  const auto dictionaries = temp.path() / "dictionaries";
  write_small_pair(dictionaries, "good");
  write_small_pair(dictionaries, "latin");
  // Replaces the valid .dic file just written: \xE9 followed by a line feed is not valid UTF-8.
  write_file(dictionaries / "latin.dic", "1\ncaf\xE9\n");
  write_small_pair(dictionaries, "nocount");
  write_file(dictionaries / "nocount.dic", "hello\nworld\n");
  write_small_pair(dictionaries, "off");
  // "off" is a sound pair that is switched off, and "gone" names a pair that does not exist.
  write_file(temp.path() / "spelling.json", R"({"inactive":["off","gone"],"personal":["zorblax","bad/flags"]})");

  Captured captured;
  const log::Sink previous = log::set_sink([&](const log::Record& record) {
    std::lock_guard lock(captured.mutex);
    if (record.level == log::Level::Warn && record.target == kLogTarget) captured.warnings.emplace_back(record.message);
  });
  Result<SpellingState> state = load_spelling(temp.path());
  // Put back before the first assertion: a failing ASSERT returns from the test and would leave a
  // sink that refers to the destroyed local.
  log::set_sink(previous);
  ASSERT_TRUE(state) << state.error();

  ASSERT_EQ(state->dictionaries.size(), 1u);
  EXPECT_EQ(state->dictionaries[0].name, "good");
  EXPECT_TRUE(state->dictionaries[0].checker.check("hello"));
  // Personal words reach the checker of each loaded dictionary.
  EXPECT_TRUE(state->dictionaries[0].checker.check("zorblax"));
  // In a .dic file a slash separates a word from its flags. The personal word "bad/flags" must not
  // be read that way, or "bad" would be accepted.
  EXPECT_FALSE(state->dictionaries[0].checker.check("bad"));
  EXPECT_EQ(captured.warnings,
            (std::vector<std::string>{
                "spelling: latin left out: " + (dictionaries / "latin.dic").string() + " is not UTF-8 text",
                "spelling: nocount left out: its .dic file does not begin with the number of its words"}));
  // Pairs that do not load are still installed; the stale inactive name is not.
  EXPECT_EQ(json::encode(spelling_status(*state)),
            R"({"dictionaries":[{"name":"good","active":true},{"name":"latin","active":true},)"
            R"({"name":"nocount","active":true},{"name":"off","active":false}],"personal":["bad/flags","zorblax"]})");
}

}  // namespace
}  // namespace tsl::spelling
