/*
 * Covers the configuration file from its JSON text up to the commands that change it. The first
 * tests parse and print text alone; the ConfigFileTest ones work on real files in a temporary
 * folder. Loading tells three situations apart: a missing file gives defaults, text that does not
 * parse is moved aside and gives defaults, and a file that cannot be read or is not UTF-8 is an
 * error. Saving replaces the file as a whole, and changes from several threads must not undo each
 * other.
 */
#include "config/app_config.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "base/log.h"
#include "state/app_state.h"

namespace tsl::config {
namespace {

using tsl::testing::TempDir;
using tsl::testing::file_bytes;

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // can be read at once.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string text_of(const std::filesystem::path& path) {
  auto bytes = file_bytes(path);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted to make them comparable.
  std::ranges::sort(names);
  return names;
}

// Log records of the test, as "target|LEVEL|message".
class CapturedLog {
 public:
  CapturedLog()
      : previous_(log::set_sink([this](const log::Record& r) {
          lines_.push_back(fmt::format("{}|{}|{}", r.target, static_cast<int>(r.level), r.message));
        })) {}
  ~CapturedLog() { log::set_sink(std::move(previous_)); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // Must stay declared before previous_: members are built in this order, and the sink that writes
  // here is installed while previous_ is being initialized.
  std::vector<std::string> lines_;
  log::Sink previous_;
};

struct ReadCase {
  std::string_view text;
  AppConfig config;
};

// An object may leave out members and carry unknown ones such as "theme". An array gives db_path
// and then daily_backups by position, and a missing second element takes its default.
const ReadCase kReadable[] = {
    {"{}", {}},
    {R"({"db_path":null})", {}},
    {R"({"daily_backups":true,"theme":"dark"})", {std::nullopt, true}},
    {R"( {"daily_backups":false,"db_path":"/v/a.vault"} )", {"/v/a.vault", false}},
    {"{\n  \"db_path\": \"/v/\\u00e9.vault\",\n  \"daily_backups\": true\n}", {"/v/\u00e9.vault", true}},
    {R"(["/v/a.vault"])", {"/v/a.vault", false}},
    {R"([null,true])", {std::nullopt, true}},
};

TEST(AppConfigFromJson, ReadsEitherFormWithDefaultsForAbsentMembers) {
  for (const auto& c : kReadable) {
    SCOPED_TRACE(c.text);
    auto config = app_config_from_json(c.text);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(*config, c.config);
  }
}

struct ErrorCase {
  std::string_view text;
  std::string_view error;
};

// Columns count from 1 and point at the last character read. The duplicate is noticed at the
// closing quote of the second "db_path", column 25. An empty array is refused although an array of
// one element is accepted. The file tests below go through the same table.
const ErrorCase kUnparsable[] = {
    {"", "EOF while parsing a value at line 1 column 0"},
    {"{", "EOF while parsing an object at line 1 column 1"},
    {R"({"db_path":null,"db_path":"x"})", "duplicate field `db_path` at line 1 column 25"},
    {"[]", "invalid length 0, expected struct AppConfig with 2 elements at line 1 column 2"},
    {"7", "invalid type: integer `7`, expected struct AppConfig at line 1 column 1"},
    {R"({"daily_backups":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 22"},
    {"{} {}", "trailing characters at line 1 column 4"},
};

TEST(AppConfigFromJson, RefusesWithTheReadersText) {
  for (const auto& c : kUnparsable) {
    SCOPED_TRACE(c.text);
    auto config = app_config_from_json(c.text);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error(), c.error);
  }
}

TEST(AppConfigText, IsIndentedByTwoWithNoFinalLineBreak) {
  EXPECT_EQ(app_config_text({}), "{\n  \"db_path\": null,\n  \"daily_backups\": false\n}");
  // The path is C:\v\"x".vault. JSON escapes its backslashes and quotes once, and the C++ literal
  // escapes them again.
  EXPECT_EQ(app_config_text({"C:\\v\\\"x\".vault", true}),
            "{\n  \"db_path\": \"C:\\\\v\\\\\\\"x\\\".vault\",\n  \"daily_backups\": true\n}");
}

class ConfigFileTest : public ::testing::Test {
 protected:
  std::filesystem::path config_path() const { return dir_ / "config.json"; }

  TempDir dir_;
};

TEST_F(ConfigFileTest, AMissingFileGivesTheDefaultsAndCreatesNothing) {
  auto config = load_app_config(config_path());
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(*config, AppConfig{});
  // Loading must not write the defaults to the disk.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  // A missing folder is a missing file too.
  EXPECT_EQ(load_app_config(dir_ / "absent/config.json").value(), AppConfig{});
}

TEST_F(ConfigFileTest, AFileThatDoesNotParseIsLoggedAndSetAside) {
  for (const auto& c : kUnparsable) {
    SCOPED_TRACE(c.text);
    // An older broken file already has the name the new one will get. The check at the end of the
    // loop shows that it is replaced by the new content.
    write_file(dir_ / "config.json.corrupt", "an older broken file");
    write_file(config_path(), c.text);
    CapturedLog log;
    auto config = load_app_config(config_path());
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(*config, AppConfig{});
    const std::string aside = (dir_ / "config.json.corrupt").string();
    // Comparing the whole list also proves that exactly one record was logged.
    EXPECT_EQ(log.lines(), std::vector<std::string>{fmt::format(
                               "tessaline_lib::db|0|config.json does not parse ({}); keeping it as {} and "
                               "starting with defaults",
                               c.error, aside)});
    EXPECT_FALSE(std::filesystem::exists(config_path()));
    EXPECT_EQ(text_of(aside), c.text);
  }
}

TEST_F(ConfigFileTest, BytesThatAreNotUtf8AreAnErrorAndStayInPlace) {
  write_file(config_path(), "{\"db_path\":\"\xff\"}");
  CapturedLog log;
  auto config = load_app_config(config_path());
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error(), "stream did not contain valid UTF-8");
  EXPECT_TRUE(log.lines().empty());
  // No .corrupt file appears: unlike text that does not parse, this file is neither moved nor
  // replaced by defaults.
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigFileTest, AFileThatCannotBeReadIsAnError) {
  std::filesystem::create_directory(config_path());
  auto config = load_app_config(config_path());
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error(), "Is a directory");
}

TEST_F(ConfigFileTest, SavingWritesTheExactBytesPrivatelyAndLeavesNoTemporaryFile) {
  // The old file is made readable by everyone first, so the 0600 below shows that its mode is not
  // carried over to the new one.
  write_file(config_path(), "old");
  ::chmod(config_path().c_str(), 0644);
  ASSERT_TRUE(save_app_config(config_path(), {"/v/w.vault", true}));
  EXPECT_EQ(text_of(config_path()), "{\n  \"db_path\": \"/v/w.vault\",\n  \"daily_backups\": true\n}");
  struct stat st {};
  ::stat(config_path().c_str(), &st);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"config.json"});
  EXPECT_EQ(load_app_config(config_path()).value(), (AppConfig{"/v/w.vault", true}));
}

TEST_F(ConfigFileTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  write_file(config_path(), "{}");
  // A folder where the file should go: the temporary file is written, the rename fails.
  const auto blocked = dir_ / "blocked.json";
  std::filesystem::create_directory(blocked);
  write_file(blocked / "inside", "x");
  auto saved = save_app_config(blocked, {"/v/x.vault", true});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Is a directory");
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"blocked.json", "config.json"}));
  // A folder that is not there: the temporary file cannot be made.
  auto missing = save_app_config(dir_ / "absent/config.json", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_EQ(text_of(config_path()), "{}");
}

TEST_F(ConfigFileTest, ConcurrentChangesAreNeverLost) {
  // The default vault has a name the loop never uses, so each remembered path is stored as text
  // and not as null.
  AppState state(dir_ / "tessaline.vault", config_path());
  std::thread switcher([&] {
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(remember_db_path(state, dir_ / fmt::format("v{}.vault", i % 3)));
    }
  });
  // Runs while the other thread keeps rewriting db_path. Each change reads the file, alters one
  // member and writes everything back, so overlapping changes could restore an old value of the
  // other member.
  ASSERT_TRUE(update_app_config(config_path(), [](AppConfig& c) { c.daily_backups = true; }));
  switcher.join();
  // The last pass has i = 199, and 199 % 3 = 1, hence v1.vault.
  EXPECT_EQ(load_app_config(config_path()).value(), (AppConfig{(dir_ / "v1.vault").string(), true}));
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigFileTest, RememberingTheDefaultVaultStoresNull) {
  AppState state(dir_ / "data/tessaline.vault", config_path());
  ASSERT_TRUE(save_app_config(config_path(), {"/v/other.vault", true}));
  // The second spelling has a doubled slash, a "." part and a trailing slash, and still counts as
  // the default path. Storing null keeps daily_backups as it was.
  const std::filesystem::path same_default[] = {
      dir_ / "data/tessaline.vault",
      dir_.path().string() + "//data/./tessaline.vault/",
  };
  for (const auto& path : same_default) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(remember_db_path(state, path));
    EXPECT_EQ(text_of(config_path()), "{\n  \"db_path\": null,\n  \"daily_backups\": true\n}");
  }
  // Letter case and the spelling on the disk count: these are other vaults.
  for (const auto& path : {dir_ / "data/Tessaline.vault", dir_ / "data/../data/tessaline.vault"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(remember_db_path(state, path));
    EXPECT_EQ(load_app_config(config_path()).value(), (AppConfig{path.string(), true}));
  }
}

TEST_F(ConfigFileTest, RememberingAPathThatIsNotUtf8StoresItsLossyText) {
  AppState state(dir_ / "tessaline.vault", config_path());
  ASSERT_TRUE(remember_db_path(state, "/v/caf\xe9.vault"));
  // The lone byte 0xE9 is not valid UTF-8 and is stored as the replacement character, so the
  // stored text no longer names the same file.
  EXPECT_EQ(load_app_config(config_path()).value().db_path, "/v/caf\uFFFD.vault");
}

TEST_F(ConfigFileTest, RememberingFailsWhenTheConfigurationCannotBeRead) {
  AppState state(dir_ / "tessaline.vault", config_path());
  write_file(config_path(), "\xfe");
  auto remembered = remember_db_path(state, dir_ / "a.vault");
  ASSERT_FALSE(remembered);
  EXPECT_EQ(remembered.error(), "stream did not contain valid UTF-8");
  // The change starts from the stored configuration. When that cannot be read nothing is written,
  // and the file keeps its bytes.
  EXPECT_EQ(text_of(config_path()), "\xfe");
}

}  // namespace
}  // namespace tsl::config
