#pragma once
// What the application writes to its log on its own behalf and what it reads back from it: the
// start-up banner with the failure hook, the page's log records, and the diagnostics report that
// the settings panel copies for the user.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::json {
class Record;
}

namespace tsl::diagnostics {

// The answer of `get_diagnostics`: {"version":…,"report":…}.
struct Diagnostics {
  std::string version;
  std::string report;
};
const json::Record& json_record(const Diagnostics*);

// A log file as the folder listing gives it.
struct LogFile {
  std::filesystem::file_time_type last_write;
  std::filesystem::path path;
};

// "logs" in the folder "--data-dir" names, else in the per-user data folder of the application.
// Nothing is created.
Result<std::filesystem::path> log_folder();

// Installs the failure hook (a terminate handler that logs "panic: …" and hands on to the one it
// replaced), then logs "Tessaline {} started". Called first at start-up.
void log_startup_banner();
// Logs "panic: {}" at error level with the description of a failure: the hook's own record, and
// that of the catch-all blocks at command and task boundaries.
void log_failure(std::string_view description);

// The page's record: its first 2000 characters, line breaks written as "\r" and "\n" so a page
// cannot forge lines; "warn" and "error" choose their levels, every other text gives info.
void log_frontend(std::string_view level, std::string_view message);

// The application's version and the plain-text report with the last 200 lines of the log files.
Result<Diagnostics> get_diagnostics(AppState& state);

// The entries of the folder whose extension is exactly "log", in no particular order; a folder
// that cannot be listed gives none.
std::vector<LogFile> list_log_files(const std::filesystem::path& folder);

}  // namespace tsl::diagnostics
