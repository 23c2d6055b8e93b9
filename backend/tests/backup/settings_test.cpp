/*
 * Checks the backup settings against a real configuration file and a shared state that starts with
 * no vault open. The switch is stored in the file, while the folder is worked out from the state's
 * current vault path. Switching on stores first and then looks for an open vault, whose copy is
 * made on another thread; switching off only stores.
 */
#include "backup/settings.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "backup/daily_backup.h"
#include "backup/fixture.h"
#include "config/app_config.h"
#include "json/record.h"
#include "state/app_state.h"

namespace tsl::backup {
namespace {

using testing::CapturedLog;
using testing::TempDir;
using testing::make_vault;
using testing::names_in;

class BackupSettingsTest : public ::testing::Test {
 protected:
  BackupSettingsTest() : state_(dir_ / "tessaline.vault", dir_ / "config.json") {}

  config::AppConfig config() { return config::load_app_config(state_.config_path).value(); }

  // Throws while the lock is held, so the guard is released during unwinding and the lock counts
  // as failed from then on. Later attempts to take it answer an error carrying its name.
  template <class T>
  static void poison(NamedLock<T>& lock) {
    try {
      auto held = lock_named(lock);
      throw std::runtime_error("a command went wrong");
    } catch (const std::runtime_error&) {
    }
  }

  // Declared before state_, whose paths are built from it, and therefore also removed after the
  // state is destroyed.
  TempDir dir_;
  AppState state_;
};

TEST_F(BackupSettingsTest, SettingsAreTheSwitchAndTheCurrentVaultsBackupFolder) {
  auto settings = get_backup_settings(state_);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(json::encode(*settings),
            fmt::format(R"({{"enabled":false,"folder":"{}"}})", (dir_ / "backups").string()));
  **lock_named(state_.db_path) = "/elsewhere/notes/work.vault";
  ASSERT_TRUE(set_daily_backups(state_, true));
  // The folder follows the path in the state at once, without a change to the configuration.
  EXPECT_EQ(get_backup_settings(state_).value(), (BackupSettings{true, "/elsewhere/notes/backups"}));
}

TEST_F(BackupSettingsTest, SwitchingOnWithoutAVaultOnlyStoresTheSwitch) {
  ASSERT_TRUE(config::save_app_config(state_.config_path, {"/v/a.vault", false}));
  ASSERT_TRUE(set_daily_backups(state_, true));
  // Changing the switch rewrites the file but keeps the vault path already stored there.
  EXPECT_EQ(config(), (config::AppConfig{"/v/a.vault", true}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "backups"));
}

TEST_F(BackupSettingsTest, SwitchingOnWithAVaultOpenStartsTodaysCopy) {
  const auto path = dir_ / "work.vault";
  make_vault(path, 2);
  auto vault = vault::open_vault(path, std::nullopt);
  ASSERT_TRUE(vault);
  **lock_named(state_.vault) = std::move(*vault);
  **lock_named(state_.db_path) = path;
  // In place before the switch is turned, because the copy may finish and log before the call
  // returns.
  CapturedLog log;
  ASSERT_TRUE(set_daily_backups(state_, true));
  auto lines = log.wait_for(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("2|tessaline_lib::backup|daily backup written: ")) << lines[0];
  EXPECT_EQ(names_in(dir_ / "backups").size(), 1u);
}

TEST_F(BackupSettingsTest, SwitchingOffKeepsEveryBackup) {
  std::filesystem::create_directories(dir_ / "backups");
  testing::write_file(dir_ / "backups/tessaline_2025_01_01.vault", "x");
  // The state holds no vault, so this starts no copy and the old file stays the only one.
  ASSERT_TRUE(set_daily_backups(state_, true));
  ASSERT_TRUE(set_daily_backups(state_, false));
  EXPECT_FALSE(config().daily_backups);
  EXPECT_EQ(names_in(dir_ / "backups"), std::vector<std::string>{"tessaline_2025_01_01.vault"});
}

TEST_F(BackupSettingsTest, FailedLocksAnswerTheirNames) {
  poison(state_.vault);
  auto set = set_daily_backups(state_, true);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), "Failed to acquire vault lock");
  EXPECT_TRUE(config().daily_backups);  // stored before the vault was looked at
  // Switching off looks at no vault.
  EXPECT_TRUE(set_daily_backups(state_, false));

  poison(state_.db_path);
  EXPECT_EQ(get_backup_settings(state_).error(), "Failed to acquire DB path lock");
}

TEST_F(BackupSettingsTest, AnUnreadableConfigurationIsAnsweredAndNotReplaced) {
  // The byte FF cannot occur in UTF-8. Saving the switch over such a file would lose the vault
  // path it may hold, so the call fails and the byte stays.
  testing::write_file(state_.config_path, "\xff");
  EXPECT_EQ(set_daily_backups(state_, true).error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(get_backup_settings(state_).error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(tsl::testing::file_bytes(state_.config_path), std::vector<char>{'\xff'});
}

}  // namespace
}  // namespace tsl::backup
