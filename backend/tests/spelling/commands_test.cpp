#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/record.h"
#include "spelling/spelling.h"
#include "spelling_fixture.h"
#include "state/app_state.h"

namespace tsl::spelling {
namespace {

namespace fs = std::filesystem;
using testing::kSystemDictionaries;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using testing::write_small_pair;

// The dialog, answered with a scripted choice; it remembers the filter it was shown.
struct ScriptedPicker {
  std::optional<fs::path> choice;
  std::shared_ptr<std::optional<FileFilter>> shown = std::make_shared<std::optional<FileFilter>>();

  DictionaryPicker picker() const {
    return [choice = choice, shown = shown](const FileFilter& filter) -> Result<std::optional<fs::path>> {
      *shown = filter;
      return choice;
    };
  }
};

class SpellingCommands : public ::testing::Test {
 protected:
  SpellingCommands() : app_(temp_.path() / "vault.db", temp_.path() / "config.json") {
    (*lock_named(app_.spelling))->folder = folder();
  }

  fs::path folder() const { return temp_.path() / "spelling"; }
  fs::path sources() const { return temp_.path() / "picked"; }
  fs::path installed(std::string_view file) const { return folder() / "dictionaries" / file; }

  Result<SpellingStatus> add(const fs::path& picked) { return spell_add_dictionary(app_, ScriptedPicker{picked}.picker()); }
  std::string status_json() { return json::encode(*spell_status(app_)); }
  std::vector<std::array<std::uint64_t, 2>> misspelled(std::string text) {
    Result<SpellCheckAnswer> answer = spell_check(app_, {std::move(text)}, true);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? answer->at(0) : std::vector<std::array<std::uint64_t, 2>>{};
  }

  TempFolder temp_;
  AppState app_;
};

bool has_system_dictionary(std::string_view name) {
  return fs::exists(kSystemDictionaries / (std::string(name) + ".aff"));
}

#define REQUIRE_SYSTEM_DICTIONARY(name) \
  if (!has_system_dictionary(name)) GTEST_SKIP() << "hunspell-" name " is not installed in " << kSystemDictionaries

TEST_F(SpellingCommands, WithoutDictionariesNothingIsMisspelled) {
  Result<SpellCheckAnswer> answer = spell_check(app_, {"qwzx blorp", "", "teh"}, false);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(json::encode(*answer), "[[],[],[]]");
  EXPECT_EQ(json::encode(*spell_check(app_, {}, false)), "[]");
  EXPECT_TRUE(spell_suggest(app_, "teh")->empty());
  EXPECT_TRUE(fs::is_directory(folder() / "dictionaries"));
}

TEST_F(SpellingCommands, InstallsActivatesDeactivatesAndRemovesARealDictionary) {
  REQUIRE_SYSTEM_DICTIONARY("en_US");
  ScriptedPicker picker{kSystemDictionaries / "en_US.dic"};
  Result<SpellingStatus> added = spell_add_dictionary(app_, picker.picker());
  ASSERT_TRUE(added) << added.error();
  ASSERT_TRUE(picker.shown->has_value());
  EXPECT_EQ((*picker.shown)->name, "Hunspell dictionary");
  EXPECT_EQ((*picker.shown)->extensions, (std::vector<std::string>{"dic", "aff"}));
  EXPECT_EQ(json::encode(*added), R"({"dictionaries":[{"name":"en_US","active":true}],"personal":[]})");
  EXPECT_EQ(read_file(installed("en_US.dic")), read_file(kSystemDictionaries / "en_US.dic"));
  EXPECT_TRUE(read_file(installed("en_US.aff")).starts_with("SET UTF-8\n"));
  EXPECT_EQ(json::encode(misspelled("The 😀 quick brwn fox")), "[[13,17]]");

  EXPECT_EQ(add(kSystemDictionaries / "en_US.aff").error(), "en_US is installed already: remove it first to replace it");

  ASSERT_TRUE(spell_set_dictionary_active(app_, "en_US", false));
  EXPECT_EQ(status_json(), R"({"dictionaries":[{"name":"en_US","active":false}],"personal":[]})");
  EXPECT_EQ(read_file(folder() / "spelling.json"), "{\n  \"inactive\": [\n    \"en_US\"\n  ],\n  \"personal\": []\n}");
  EXPECT_TRUE(misspelled("The quick brwn fox").empty());
  EXPECT_EQ(add(kSystemDictionaries / "en_US.aff").error(), "en_US is installed already: remove it first to replace it");

  ASSERT_TRUE(spell_set_dictionary_active(app_, "en_US", true));
  EXPECT_EQ(json::encode(misspelled("The quick brwn fox")), "[[10,14]]");
  // Already active: nothing is written.
  fs::remove(folder() / "spelling.json");
  ASSERT_TRUE(spell_set_dictionary_active(app_, "en_US", true));
  EXPECT_FALSE(fs::exists(folder() / "spelling.json"));

  EXPECT_EQ(spell_remove_dictionary(app_, "en_us").error(), "No dictionary named en_us");
  EXPECT_EQ(spell_set_dictionary_active(app_, "en_us", false).error(), "No dictionary named en_us");
  ASSERT_TRUE(spell_set_dictionary_active(app_, "en_US", false));
  Result<SpellingStatus> removed = spell_remove_dictionary(app_, "en_US");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(json::encode(*removed), R"({"dictionaries":[],"personal":[]})");
  EXPECT_FALSE(fs::exists(installed("en_US.aff")));
  EXPECT_FALSE(fs::exists(installed("en_US.dic")));
  EXPECT_EQ(read_file(folder() / "spelling.json"), "{\n  \"inactive\": [],\n  \"personal\": []\n}");
}

std::optional<std::set<std::string>> hunspell_list(const fs::path& dictionary, const fs::path& text) {
  const std::string command = "hunspell -i utf-8 -l -d '" + dictionary.string() + "' < '" + text.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::set<std::string> words;
  std::string line;
  for (int c; (c = std::fgetc(pipe.get())) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
    } else if (!line.empty()) {
      words.insert(std::exchange(line, {}));
    }
  }
  return words;
}

TEST_F(SpellingCommands, AgreesWithTheHunspellCommandOnTheSameFiles) {
  if (std::system("command -v hunspell > /dev/null 2>&1") != 0) GTEST_SKIP() << "the hunspell command is not installed";
  for (std::string_view name : {"en_US", "de_DE"}) {
    if (!has_system_dictionary(name)) GTEST_SKIP() << "hunspell-" << name << " is not installed";
    ASSERT_TRUE(add(kSystemDictionaries / (std::string(name) + ".aff")));
  }
  const std::string sample =
      "Teh quick brown fox jumpd over the lazzy dog while Straße und Häuser stayed quiet. "
      "Recieve the definately seperate package from Müller before Mittwoch, said Schmidt to his "
      "neighbour, accomodating every wierd occurence of Bahnhof and Kindergarten tomorow";
  const fs::path text = temp_.path() / "sample.txt";
  write_file(text, sample);
  std::set<std::string> both;
  for (std::string_view name : {"en_US", "de_DE"}) {
    std::optional<std::set<std::string>> listed = hunspell_list(installed(std::string(name)), text);
    ASSERT_TRUE(listed);
    both = both.empty() ? *listed : both;
    std::set<std::string> kept;
    for (const std::string& word : both) {
      if (listed->contains(word)) kept.insert(word);
    }
    both = kept;
  }
  std::set<std::string> ours;
  // Our positions are UTF-16; the sample's non-ASCII letters are all in the basic plane.
  std::u16string units;
  for (std::size_t i = 0; i < sample.size();) {
    const auto b = static_cast<unsigned char>(sample[i]);
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
    units.push_back(static_cast<char16_t>(i));
    i += length;
  }
  units.push_back(static_cast<char16_t>(sample.size()));
  for (const auto& [start, end] : misspelled(sample)) ours.insert(sample.substr(units[start], units[end] - units[start]));
  EXPECT_EQ(ours, both);
  EXPECT_TRUE(ours.contains("jumpd"));
  EXPECT_FALSE(ours.contains("Straße"));
}

TEST_F(SpellingCommands, ConvertsALatin1PairToUtf8) {
  write_file(sources() / "fr_test.aff", "# caf\xE9\r\nSET ISO8859-1\r\nTRY ae\xE9\r\n");
  write_file(sources() / "fr_test.dic", "2\r\ncaf\xE9\r\nna\xEFve\r\n");
  Result<SpellingStatus> added = add(sources() / "fr_test.dic");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(read_file(installed("fr_test.aff")), "# caf\u00e9\nSET UTF-8\nTRY ae\u00e9\n\n");
  EXPECT_EQ(read_file(installed("fr_test.dic")), "2\ncaf\u00e9\nna\u00efve\n");
  EXPECT_EQ(json::encode(misspelled("caf\u00e9 na\u00efve cafe")), "[[11,15]]");
}

TEST_F(SpellingCommands, RefusesWhatCannotBeInstalled) {
  write_file(sources() / "readme.txt", "");
  write_small_pair(sources(), "my dict");
  write_small_pair(sources(), "x+y");
  write_file(sources() / "only_aff.aff", "SET UTF-8\n");
  write_file(sources() / "koi.aff", "SET koi8-r\n");
  write_file(sources() / "koi.dic", "1\nword\n");
  write_file(sources() / "bom.aff", "\xEF\xBB\xBFSET ISO8859-1\n");
  write_file(sources() / "bom.dic", "1\ncaf\xE9\n");
  write_small_pair(sources(), "nocount");
  write_file(sources() / "nocount.dic", "hello\nworld\n");
  write_small_pair(sources(), "big");
  fs::resize_file(sources() / "big.dic", 67'108'865);
  write_small_pair(sources(), "huge");
  fs::resize_file(sources() / "huge.aff", 100'000'000);
  const auto path = [&](std::string_view file) { return (sources() / file).string(); };
  struct Case {
    std::string_view picked;
    std::string error;
  };
  const Case cases[] = {
      {"readme.txt", "Pick a Hunspell dictionary: its .dic or .aff file"},
      {"noextension", "Pick a Hunspell dictionary: its .dic or .aff file"},
      {"my dict.aff", "\"my dict\" can't be a dictionary's name: use letters, digits, - _ or ."},
      {"x+y.DIC", "\"x+y\" can't be a dictionary's name: use letters, digits, - _ or ."},
      {"only_aff.aff", path("only_aff.dic") + " is missing: a dictionary is a .aff and a .dic with the same name, side by side"},
      {"neither.dic", path("neither.aff") + " is missing: a dictionary is a .aff and a .dic with the same name, side by side"},
      {"big.aff", path("big.dic") + " is too large (64 MiB); the limit is 64 MiB"},
      {"huge.dic", path("huge.aff") + " is too large (95 MiB); the limit is 64 MiB"},
      {"koi.dic", path("koi.aff") + " is in KOI8-R; only UTF-8 and ISO8859-1 dictionaries can be added \u2014 convert it to UTF-8 first"},
      {"bom.aff", path("bom.dic") + " says UTF-8 but isn't"},
      {"nocount.aff", "The spell checker cannot read nocount: its .dic file does not begin with the number of its words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    EXPECT_EQ(add(sources() / c.picked).error(), c.error);
  }
  EXPECT_TRUE(fs::is_empty(folder() / "dictionaries"));
  EXPECT_FALSE(fs::exists(folder() / "spelling.json"));
}

TEST_F(SpellingCommands, AcceptsASourceOfExactlyTheLimit) {
  write_small_pair(sources(), "edge");
  // One long comment line: padding with many lines would only time Hunspell's hash table.
  std::string aff = read_file(sources() / "edge.aff") + "# ";
  aff.resize(67'108'864 - 1, 'x');
  write_file(sources() / "edge.aff", aff + "\n");
  Result<SpellingStatus> added = add(sources() / "edge.aff");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(json::encode(*added), R"({"dictionaries":[{"name":"edge","active":true}],"personal":[]})");
}

TEST_F(SpellingCommands, NamesComeFromThePickedFileInTheirOwnCase) {
  for (std::string_view name : {"EN_us", "de-AT_frami.beta", "\u0440\u0443\u0441\u0441\u043a\u0438\u0439", "\u65e5\u672c\u8a9e"}) {
    write_small_pair(sources(), name);
  }
  ASSERT_TRUE(fs::exists(sources() / "EN_us.aff"));
  fs::rename(sources() / "EN_us.aff", sources() / "EN_us.AFF");
  // The pair is found from the lower-case extension, which is what the sources are named by.
  fs::copy_file(sources() / "EN_us.AFF", sources() / "EN_us.aff");
  for (std::string_view picked : {"EN_us.AFF", "de-AT_frami.beta.dic", "\u0440\u0443\u0441\u0441\u043a\u0438\u0439.aff", "\u65e5\u672c\u8a9e.dic"}) {
    SCOPED_TRACE(picked);
    Result<SpellingStatus> added = add(sources() / picked);
    ASSERT_TRUE(added) << added.error();
  }
  EXPECT_TRUE(fs::exists(installed("EN_us.aff")));
  EXPECT_TRUE(fs::exists(installed("EN_us.dic")));
  EXPECT_EQ(status_json(),
            R"({"dictionaries":[{"name":"EN_us","active":true},{"name":"de-AT_frami.beta","active":true},)"
            "{\"name\":\"\u0440\u0443\u0441\u0441\u043a\u0438\u0439\",\"active\":true},"
            "{\"name\":\"\u65e5\u672c\u8a9e\",\"active\":true}],\"personal\":[]}");
}

TEST_F(SpellingCommands, AnInstalledPairDropsItsStaleInactiveName) {
  write_file(folder() / "spelling.json", R"({"inactive":["small","other"]})");
  write_small_pair(sources(), "small");
  Result<SpellingStatus> added = add(sources() / "small.dic");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(json::encode(*added), R"({"dictionaries":[{"name":"small","active":true}],"personal":[]})");
  EXPECT_EQ(read_file(folder() / "spelling.json"), "{\n  \"inactive\": [\n    \"other\"\n  ],\n  \"personal\": []\n}");
  EXPECT_TRUE(misspelled("hello world").empty());
}

TEST_F(SpellingCommands, ClosingTheDialogChangesNothing) {
  write_file(folder() / "spelling.json", "corrupt");
  EXPECT_EQ(spell_add_dictionary(app_, ScriptedPicker{}.picker()).error(), "CANCELLED");
  const DictionaryPicker failing = [](const FileFilter&) -> Result<std::optional<fs::path>> {
    return fail("not a local file: https://example.com/x.dic");
  };
  EXPECT_EQ(spell_add_dictionary(app_, failing).error(), "not a local file: https://example.com/x.dic");
  // The state was never loaded: the corrupt file would have been reported.
  EXPECT_EQ((*lock_named(app_.spelling))->state, nullptr);
  EXPECT_TRUE(spell_status(app_).error().starts_with("spelling.json is corrupt: "));
}

TEST_F(SpellingCommands, PersonalWordsAreAcceptedUntilRemoved) {
  write_small_pair(folder() / "dictionaries", "small");
  EXPECT_EQ(json::encode(misspelled("hello zorblax and zorblax")), "[[6,13],[14,17],[18,25]]");

  Result<SpellingStatus> added = spell_add_word(app_, "  zorblax\t");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(json::encode(*added), R"({"dictionaries":[{"name":"small","active":true}],"personal":["zorblax"]})");
  EXPECT_EQ(read_file(folder() / "spelling.json"), "{\n  \"inactive\": [],\n  \"personal\": [\n    \"zorblax\"\n  ]\n}");
  EXPECT_EQ(json::encode(misspelled("hello zorblax and zorblax")), "[[14,17]]");

  // Known already: the settings file is not written again.
  fs::remove(folder() / "spelling.json");
  ASSERT_TRUE(spell_add_word(app_, "zorblax"));
  EXPECT_FALSE(fs::exists(folder() / "spelling.json"));
  ASSERT_TRUE(spell_remove_word(app_, "absent"));
  EXPECT_FALSE(fs::exists(folder() / "spelling.json"));

  Result<SpellingStatus> removed = spell_remove_word(app_, " zorblax ");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(json::encode(*removed), R"({"dictionaries":[{"name":"small","active":true}],"personal":[]})");
  EXPECT_EQ(json::encode(misspelled("hello zorblax")), "[[6,13]]");
}

TEST_F(SpellingCommands, PersonalWordsSurviveARestart) {
  write_small_pair(folder() / "dictionaries", "small");
  ASSERT_TRUE(spell_add_word(app_, "zorblax"));
  AppState restarted(temp_.path() / "vault.db", temp_.path() / "config.json");
  (*lock_named(restarted.spelling))->folder = folder();
  Result<SpellCheckAnswer> answer = spell_check(restarted, {"hello zorblax qwzx"}, false);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(json::encode(*answer), "[[[14,18]]]");
}

TEST_F(SpellingCommands, RefusesAPersonalWordThatIsNotASingleWord) {
  for (std::string_view word : {"", "   ", "two words", "abc1", "snake_case", "x", "NASA", "eMail", "bob@example.com",
                                "https://example.com", "dogs'"}) {
    SCOPED_TRACE(word);
    const std::string trimmed = word == "   " ? "" : std::string(word);
    EXPECT_EQ(spell_add_word(app_, word).error(), "\"" + trimmed + "\" is not a single word");
  }
  EXPECT_EQ(status_json(), R"({"dictionaries":[],"personal":[]})");
}

TEST_F(SpellingCommands, SuggestsAtMostFiveDistinctWordsOverTheDictionaries) {
  REQUIRE_SYSTEM_DICTIONARY("en_US");
  ASSERT_TRUE(add(kSystemDictionaries / "en_US.dic"));
  Result<std::vector<std::string>> alone = spell_suggest(app_, "recieve");
  ASSERT_TRUE(alone) << alone.error();
  ASSERT_FALSE(alone->empty());
  EXPECT_LE(alone->size(), 5u);

  // A second copy of the same dictionary adds nothing new.
  fs::copy_file(installed("en_US.aff"), installed("en_copy.aff"));
  fs::copy_file(installed("en_US.dic"), installed("en_copy.dic"));
  ASSERT_TRUE(spell_set_dictionary_active(app_, "en_copy", false));
  ASSERT_TRUE(spell_set_dictionary_active(app_, "en_copy", true));
  EXPECT_EQ(*spell_suggest(app_, "recieve"), *alone);
  EXPECT_TRUE(spell_suggest(app_, std::string(361, 'a'))->empty());
}

}  // namespace
}  // namespace tsl::spelling
