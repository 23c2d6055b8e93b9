#pragma once
// The two commands of the backup settings screen.
#include <string>

#include "base/result.h"

namespace tsl {
struct AppState;
}

namespace tsl::json {
class Record;
}

namespace tsl::backup {

// The answer of get_backup_settings: {"enabled":…,"folder":…}.
struct BackupSettings {
  bool enabled = false;
  std::string folder;  // the current vault's backup folder, whether or not it exists yet

  bool operator==(const BackupSettings&) const = default;
};

const json::Record& json_record(const BackupSettings*);

// Stores the switch; switching on while a vault is open starts today's copy. Switching off
// deletes no backup.
Result<void> set_daily_backups(AppState& state, bool enabled);
Result<BackupSettings> get_backup_settings(AppState& state);

}  // namespace tsl::backup
