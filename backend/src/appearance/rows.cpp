// The appearance dialogs. The file dialogs come from the shell; without one a row answers why it
// cannot work.
#include "appearance/rows.h"

#include <string>

#include "appearance/appearance.h"

namespace tsl::appearance {

void add_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform) {
  using dispatch::sync_row;
  table.push_back(sync_row(
      "export_appearance_settings",
      [pick = platform.pick_save_file](AppState&, std::string content) -> Result<void> {
        if (!pick) return fail(std::string(dispatch::kNoFileDialog));
        return export_appearance_settings(pick, content);
      },
      dispatch::arg::Required<std::string>{"content"}));
  table.push_back(
      sync_row("import_appearance_settings", [pick = platform.pick_open_file](AppState&) -> Result<std::string> {
        if (!pick) return fail(std::string(dispatch::kNoFileDialog));
        return import_appearance_settings(pick);
      }));
}

}  // namespace tsl::appearance
