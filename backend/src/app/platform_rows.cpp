// The shell's own commands: the page's file scope and the developer tools. What only the shell
// can do comes from it; without that service a row answers why it cannot work.
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "base/text.h"

namespace tsl::app {

void add_platform_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform) {
  using dispatch::sync_row;
  table.push_back(sync_row(
      "allow_fs_path",
      [allow = platform.allow_fs_path](AppState&, std::string path) -> Result<void> {
        if (auto clean = refuse_nul(path, "path"); !clean) return clean;
        if (!allow) return fail(std::string(dispatch::kNotChosenInDialog));
        return allow(std::filesystem::path(path));
      },
      dispatch::arg::Required<std::string>{"path"}));
  table.push_back(sync_row("toggle_devtools", [toggle = platform.toggle_devtools](AppState&) -> Result<void> {
    if (!toggle) return fail(std::string(dispatch::kNoMainWindow));
    return toggle();
  }));
}

}  // namespace tsl::app
