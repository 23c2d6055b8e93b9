// The shell's own commands: the appearance dialogs, the page's file scope, the developer tools,
// the page's log records and the diagnostics report. What only the shell can do comes from it;
// without that service a row answers why it cannot work.
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "lib/appearance/appearance.h"
#include "lib/dispatch/table.h"

namespace tsl::dispatch {

void add_shell_rows(std::vector<Command>& table, const Platform& platform) {
  using Text = arg::Required<std::string>;

  table.push_back(sync_row(
      "allow_fs_path",
      [allow = platform.allow_fs_path](AppState&, std::string path) -> Result<void> {
        if (!allow) return fail(std::string(kNotChosenInDialog));
        return allow(std::filesystem::path(path));
      },
      Text{"path"}));
  table.push_back(sync_row(
      "export_appearance_settings",
      [pick = platform.pick_save_file](AppState&, std::string content) -> Result<void> {
        if (!pick) return fail(std::string(kNoFileDialog));
        return appearance::export_appearance_settings(pick, content);
      },
      Text{"content"}));
  table.push_back(sync_row("get_diagnostics", [](AppState& state) { return diagnostics::get_diagnostics(state); }));
  table.push_back(sync_row("import_appearance_settings",
                           [pick = platform.pick_open_file](AppState&) -> Result<std::string> {
                             if (!pick) return fail(std::string(kNoFileDialog));
                             return appearance::import_appearance_settings(pick);
                           }));
  table.push_back(sync_row(
      "log_frontend",
      [](AppState&, std::string level, std::string message) -> Result<void> {
        diagnostics::log_frontend(level, message);
        return {};
      },
      Text{"level"}, Text{"message"}));
  table.push_back(sync_row("toggle_devtools", [toggle = platform.toggle_devtools](AppState&) -> Result<void> {
    if (!toggle) return fail(std::string(kNoMainWindow));
    return toggle();
  }));
}

}  // namespace tsl::dispatch
