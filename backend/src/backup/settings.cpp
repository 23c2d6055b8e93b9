/*
 * Loads and stores the daily-backup switch and pairs it with the vault in use. The setting lives
 * in the configuration file at config_path, while the vault path and the open vault come from
 * AppState, each read under its own lock that is released before the next step. Both commands hand
 * the first failure back to the caller.
 */
#include "backup/settings.h"

#include <filesystem>

#include "backup/daily_backup.h"
#include "base/unicode.h"
#include "config/app_config.h"
#include "json/record.h"
#include "state/app_state.h"

namespace tsl::backup {

namespace {

// Copied under "DB path", which is held for nothing else.
Result<std::filesystem::path> current_vault_path(AppState& state) {
  auto db_path = lock_named(state.db_path);
  if (!db_path) return db_path.failure();
  return **db_path;
}

// "vault" is held only for the test, so it is never held together with "DB path".
Result<bool> vault_is_open(AppState& state) {
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  return (*slot)->has_value();
}

}  // namespace

const json::Record& json_record(const BackupSettings*) {
  static const json::Record record("struct BackupSettings", json::required("enabled", &BackupSettings::enabled),
                                   json::required("folder", &BackupSettings::folder));
  return record;
}

Result<void> set_daily_backups(AppState& state, bool enabled) {
  // Saved before the backup starts, since spawn_daily_backup loads the configuration again and
  // does nothing while the switch reads off.
  auto saved = config::update_app_config(state.config_path,
                                         [enabled](config::AppConfig& config) { config.daily_backups = enabled; });
  if (!saved) return saved.failure();
  if (!enabled) return {};
  auto open = vault_is_open(state);
  if (!open) return open.failure();
  // With no vault open the switch stays saved and the call succeeds; just the immediate copy is
  // left out.
  if (!*open) return {};
  auto vault_path = current_vault_path(state);
  if (!vault_path) return vault_path.failure();
  spawn_daily_backup(state.config_path, *vault_path);
  return {};
}

Result<BackupSettings> get_backup_settings(AppState& state) {
  auto config = config::load_app_config(state.config_path);
  if (!config) return config.failure();
  auto vault_path = current_vault_path(state);
  if (!vault_path) return vault_path.failure();
  return BackupSettings{config->daily_backups, lossy_utf8(backup_folder(*vault_path).string())};
}

}  // namespace tsl::backup
