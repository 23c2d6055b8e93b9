/*
 * Checks the daily copy of a vault from its naming rules up to the thread that makes it. A backup
 * goes into a backups folder beside the vault, under the vault's stem and the UTC date; an
 * existing file for that day means nothing is written or pruned. After a new copy, only the five
 * newest files of that stem remain. The tests call the copying code directly with a fixed time, or
 * go through the thread and the configuration switch and then read the log.
 */
#include "backup/daily_backup.h"

#include <gtest/gtest.h>

#include "backup/fixture.h"
#include "config/app_config.h"

namespace tsl::backup {
namespace {

using testing::CapturedLog;
using testing::TempDir;
using testing::integrity_of;
using testing::make_vault;
using testing::mode_of;
using testing::names_in;
using testing::write_file;

struct NameCase {
  std::string_view name;
  bool counts;
};

// Only the shape counts: the stem, an underscore, ASCII digits grouped 4, 2 and 2, and the exact
// ending. Hence 0000_00_00 is accepted although it is no date. These names decide what pruning may
// delete, so near misses must be refused.
const NameCase kNames[] = {
    {"work_2025_03_07.vault", true},
    {"work_0000_00_00.vault", true},
    {"work_2025_3_7.vault", false},
    {"work_backup.vault", false},
    {"work_2025_03_07.vault.tmp", false},
    {"work_2025_03_07.VAULT", false},
    {"Work_2025_03_07.vault", false},
    {"work_2025-03-07.vault", false},
    {"work_2025_03_0x.vault", false},
    {"work_\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa5_03_07.vault", false},  // Arabic-Indic digits
    {"work_old_2025_03_07.vault", false},
    {"other.vault", false},
    {"work.vault", false},
};

TEST(IsBackupFileName, AcceptsOnlyTheStemAndAnAsciiDateByteForByte) {
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_backup_file_name(c.name, "work"), c.counts);
  }
  // The table refuses this same name for the stem "work", so two vaults whose stems share a
  // beginning do not claim each other's backups.
  EXPECT_TRUE(is_backup_file_name("work_old_2025_03_07.vault", "work_old"));
}

struct PlaceCase {
  std::string_view vault_path;
  std::string_view folder;
  std::string_view stem;
};

// Only the last extension is dropped, and a leading dot does not start one. A trailing slash is
// ignored, a bare file name gives a folder relative to the current one, and a path with no usable
// file name gets the stem "vault". A byte that is not UTF-8 becomes the replacement character.
const PlaceCase kPlaces[] = {
    {"/data/work.vault", "/data/backups", "work"},
    {"/data/notes.tar.vault", "/data/backups", "notes.tar"},
    {"/data/.hidden", "/data/backups", ".hidden"},
    {"/data/plain", "/data/backups", "plain"},
    {"/data/sub/work.vault/", "/data/sub/backups", "work"},
    {"work.vault", "./backups", "work"},
    {"", "./backups", "vault"},
    {"/", "/backups", "vault"},
    {"/data/..", "/data/backups", "vault"},
    {"/data/caf\xe9.vault", "/data/backups", "caf\uFFFD"},
};

TEST(BackupPlace, IsTheBackupsFolderBesideTheVaultAndItsStem) {
  for (const auto& c : kPlaces) {
    SCOPED_TRACE(c.vault_path);
    EXPECT_EQ(backup_folder(c.vault_path).string(), c.folder);
    EXPECT_EQ(backup_stem(c.vault_path), c.stem);
  }
}

class DailyBackupTest : public ::testing::Test {
 protected:
  std::filesystem::path vault_path() const { return dir_ / "work.vault"; }
  std::filesystem::path backups() const { return dir_ / "backups"; }

  TempDir dir_;
};

TEST_F(DailyBackupTest, WritesOnePrivateCompleteCopyPerUtcDay) {
  make_vault(vault_path(), 3);
  // One second before midnight UTC, so a conversion to local time east of Greenwich would name the
  // file after 8 March.
  auto first = make_daily_backup(vault_path(), "2025-03-07T23:59:59Z");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ(**first, backups() / "work_2025_03_07.vault");
  EXPECT_EQ(mode_of(backups()), 0700u);
  EXPECT_EQ(mode_of(**first), 0600u);
  // The listing also shows that no .tmp file is left once the copy is complete.
  EXPECT_EQ(names_in(backups()), std::vector<std::string>{"work_2025_03_07.vault"});

  // The copy is a vault of its own, with every item as stored.
  EXPECT_EQ(integrity_of(**first), "ok");
  auto copy = vault::open_vault(**first, std::nullopt);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy->connection().count_items_of_kind(ItemKind::Note).value(), 3);
  auto original = vault::open_vault(vault_path(), std::nullopt);
  ASSERT_TRUE(original);
  // The copy keeps the vault's identity; it is not a new vault filled with the same notes.
  EXPECT_EQ(copy->vault_id(), original->vault_id());
}

TEST_F(DailyBackupTest, ASecondRunOnTheSameDayWritesAndDeletesNothing) {
  make_vault(vault_path(), 1);
  std::filesystem::create_directories(backups());
  // Six older files plus today's make seven, two more than pruning would keep, so a prune on this
  // path would show.
  for (int day = 1; day <= 6; ++day) write_file(backups() / fmt::format("work_2025_02_0{}.vault", day), "old");
  write_file(backups() / "work_2025_03_07.vault", "made earlier today");
  auto again = make_daily_backup(vault_path(), "2025-03-07T08:00:00Z");
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(again->has_value());
  // No pruning either: seven backups stay.
  EXPECT_EQ(names_in(backups()).size(), 7u);
  EXPECT_EQ(names_in(backups()).back(), "work_2025_03_07.vault");
  auto bytes = tsl::testing::file_bytes(backups() / "work_2025_03_07.vault");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "made earlier today");
}

TEST_F(DailyBackupTest, ANewDayPrunesToTheFiveNewestAndLeavesOtherFilesAlone) {
  make_vault(vault_path(), 1);
  std::filesystem::create_directories(backups());
  // None of these belong to the stem "work". Six of them are dated backups of "work_old", one more
  // than the limit, so matching by prefix alone would delete some or count them against this
  // vault.
  const std::vector<std::string> others = {
      "other.vault",          "other_2020_01_01.vault",   "work_2025_3_7.vault",
      "work_backup.vault",    "work_2020_01_01.vault.tmp", "work_old_2020_01_01.vault",
      "work_old_2020_01_02.vault", "work_old_2020_01_03.vault", "work_old_2020_01_04.vault",
      "work_old_2020_01_05.vault", "work_old_2020_01_06.vault", "Work_2019_01_01.vault",
  };
  for (const auto& name : others) write_file(backups() / name, "x");
  // In date order, so the oldest come first. With today's copy there are seven; the first two go
  // and four old ones stay beside the new one.
  const std::vector<std::string> older = {"work_2024_12_31.vault", "work_2025_01_01.vault", "work_2025_01_15.vault",
                                          "work_2025_02_01.vault", "work_2025_02_28.vault", "work_2025_03_01.vault"};
  for (const auto& name : older) write_file(backups() / name, "x");

  auto written = make_daily_backup(vault_path(), "2025-03-07T00:00:00Z");
  ASSERT_TRUE(written) << written.error();
  ASSERT_TRUE(written->has_value());

  std::vector<std::string> expected = others;
  expected.insert(expected.end(), older.begin() + 2, older.end());
  expected.push_back("work_2025_03_07.vault");
  std::ranges::sort(expected);
  EXPECT_EQ(names_in(backups()), expected);
}

TEST_F(DailyBackupTest, PruningWithFiveOrFewerDeletesNothing) {
  std::filesystem::create_directories(backups());
  for (int day = 1; day <= 5; ++day) write_file(backups() / fmt::format("work_2025_01_0{}.vault", day), "x");
  ASSERT_TRUE(prune_backups(backups(), "work"));
  EXPECT_EQ(names_in(backups()).size(), 5u);
  // A folder that is not there is an error for pruning, not an empty result.
  auto missing = prune_backups(dir_ / "absent", "work");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST_F(DailyBackupTest, ALeftoverTemporaryFileIsReplaced) {
  make_vault(vault_path(), 2);
  std::filesystem::create_directories(backups());
  // The name that an interrupted run would leave. It must neither block today's copy nor survive
  // it.
  write_file(backups() / "work_2025_03_07.vault.tmp", "half a copy from a run that died");
  auto written = make_daily_backup(vault_path(), "2025-03-07T12:00:00Z");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(names_in(backups()), std::vector<std::string>{"work_2025_03_07.vault"});
  EXPECT_EQ(integrity_of(backups() / "work_2025_03_07.vault"), "ok");
}

TEST_F(DailyBackupTest, AVaultPathWithoutAFileNameNamesBackupsVault) {
  std::filesystem::create_directories(dir_ / "d");
  // The last part of this path is "..", so its parent is d and the backups folder appears inside
  // d, with "vault" as the stem.
  auto written = make_daily_backup(dir_ / "d/..", "2025-03-07T12:00:00Z");
  // ".." is a folder, not a database: the copy fails, but the name was chosen first.
  ASSERT_FALSE(written);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "d/backups"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "d/backups"));
}

TEST_F(DailyBackupTest, AVaultThatCannotBeOpenedLeavesNoFileAndIsLogged) {
  CapturedLog log;
  // Called directly, so it runs on the test's own thread and the log is complete when it returns.
  // The failure is only logged, since there is no caller to answer.
  daily_backup_thread(vault_path());
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "1|tessaline_lib::backup|daily backup failed (non-fatal): unable to open database file"});
  EXPECT_TRUE(std::filesystem::is_directory(backups()));
  EXPECT_TRUE(std::filesystem::is_empty(backups()));
  // Opening the source must not create it: an empty vault would otherwise appear where the real
  // one is missing.
  EXPECT_FALSE(std::filesystem::exists(vault_path()));
}

TEST_F(DailyBackupTest, AFileThatIsNotADatabaseFailsTheCopyAndLeavesNoFile) {
  // A file that exists but holds no database gets past opening and fails during the copy, hence
  // the different message from a missing file.
  write_file(vault_path(), std::string(4096, 'x'));
  auto written = make_daily_backup(vault_path(), "2025-03-07T12:00:00Z");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "could not copy the vault: file is not a database");
  EXPECT_TRUE(std::filesystem::is_empty(backups()));
}

TEST_F(DailyBackupTest, TheThreadLogsAWrittenBackupAndNothingForAnExistingOne) {
  make_vault(vault_path(), 1);
  CapturedLog log;
  daily_backup_thread(vault_path());
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("2|tessaline_lib::backup|daily backup written: " + backups().string() + "/work_"))
      << lines[0];
  daily_backup_thread(vault_path());
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(DailyBackupTest, SpawningRunsOnlyWhenTheConfigurationAsksForBackups) {
  make_vault(vault_path(), 1);
  const auto config = dir_ / "config.json";
  // Captured before the first spawn, so a run that should not have happened would put its failure
  // into the list.
  CapturedLog log;
  // Backups are off (no file, then a file that says so): a run would log a failure first.
  spawn_daily_backup(config, dir_ / "absent.vault");
  ASSERT_TRUE(config::save_app_config(config, {std::nullopt, false}));
  spawn_daily_backup(config, dir_ / "absent.vault");
  ASSERT_TRUE(config::save_app_config(config, {std::nullopt, true}));
  spawn_daily_backup(config, vault_path());
  // The copy is made on another thread, so the test waits for its record before it looks at the
  // folder.
  auto lines = log.wait_for(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("2|tessaline_lib::backup|daily backup written: ")) << lines[0];
  EXPECT_EQ(names_in(backups()).size(), 1u);
}

TEST_F(DailyBackupTest, RunsStartedTogetherWriteOneGoodCopy) {
  make_vault(vault_path(), 50);
  std::vector<std::thread> runs;
  // Sized before the threads start and never resized: each thread assigns only its own element, so
  // the vector needs no lock.
  std::vector<Result<std::optional<std::filesystem::path>>> answers(4, std::optional<std::filesystem::path>{});
  for (std::size_t i = 0; i < answers.size(); ++i) {
    runs.emplace_back([&, i] { answers[i] = make_daily_backup(vault_path(), "2025-03-07T12:00:00Z"); });
  }
  for (auto& run : runs) run.join();
  int written = 0;
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer) << answer.error();
    // The runs that did not write must still succeed, with an empty answer, as on any second run
    // of the day.
    written += answer->has_value() ? 1 : 0;
  }
  EXPECT_EQ(written, 1);
  EXPECT_EQ(names_in(backups()), std::vector<std::string>{"work_2025_03_07.vault"});
  EXPECT_EQ(integrity_of(backups() / "work_2025_03_07.vault"), "ok");
}

}  // namespace
}  // namespace tsl::backup
