// The daily-backup switch. The bodies take the locks they need themselves.
#include "backup/rows.h"

#include "backup/settings.h"

namespace tsl::backup {

void add_rows(std::vector<dispatch::Command>& table) {
  using dispatch::sync_row;

  table.push_back(sync_row("get_backup_settings", [](AppState& state) { return get_backup_settings(state); }));
  table.push_back(sync_row(
      "set_daily_backups", [](AppState& state, bool enabled) { return set_daily_backups(state, enabled); },
      dispatch::arg::Required<bool>{"enabled"}));
}

}  // namespace tsl::backup
