#pragma once
// The configuration file "config.json" of the application data folder: which vault to open at
// start-up and whether daily backups are on. It is never cached: every reader loads the file and
// every change rewrites it whole.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/data_dir.h"

namespace tsl {
struct AppState;
}

namespace tsl::json {
class Record;
}

namespace tsl::config {

struct AppConfig {
  std::optional<std::string> db_path;  // none: the default vault
  bool daily_backups = false;

  bool operator==(const AppConfig&) const = default;
};

const json::Record& json_record(const AppConfig*);

// Either member may be absent, also `daily_backups` from the array form.
Result<AppConfig> app_config_from_json(std::string_view text);
// The file's bytes: two-space indented, no line break after the closing brace.
std::string app_config_text(const AppConfig& config);

// A missing file gives the defaults; one that does not parse is logged, set aside as
// "config.json.corrupt" and gives the defaults. Unreadable bytes (not UTF-8) are an error.
Result<AppConfig> load_app_config(const std::filesystem::path& config_path);
// Through a temporary sibling of this process alone, flushed to disk, then renamed over the file;
// the file is readable by this user alone.
Result<void> save_app_config(const std::filesystem::path& config_path, const AppConfig& config);
// Loads, changes and saves with no other read or write of the file in between.
Result<void> update_app_config(const std::filesystem::path& config_path,
                               const std::function<void(AppConfig&)>& change);

// Records the vault as the one to open next time: none when it is the default vault.
Result<void> remember_db_path(AppState& state, const std::filesystem::path& vault_path);

}  // namespace tsl::config
