// Markdown import. The pick, previews and the commit are asynchronous: they read folders, analyse
// thousands of notes and hold the vault for a whole run, so they never hold up the command
// thread. Cancel and progress are quick reads of their slots.
#include <string>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "import/session.h"
#include "import/rows.h"

namespace tsl::import_ {

void add_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform) {
  using dispatch::arg::Required;
  using dispatch::async_row;
  using dispatch::sync_row;
  namespace ix = import_;
  using Preview = asio::awaitable<Result<ix::ImportPreview>>;

  FolderPicker pick = platform.pick_import_folder;
  if (!pick) pick = [] { return Result<std::optional<std::filesystem::path>>(fail(std::string(dispatch::kNoFileDialog))); };
  table.push_back(async_row(
      "import_pick_source",
      [pick = std::move(pick)](AppState& state, std::string format) -> Preview {
        co_return ix::import_pick_source(state, format, pick);
      },
      Required<std::string>{"format"}));
  table.push_back(async_row(
      "import_preview",
      [](AppState& state, ix::ImportOptions options) -> Preview { co_return ix::import_preview(state, options); },
      Required<ix::ImportOptions>{"options"}));
  table.push_back(async_row(
      "import_commit",
      [](AppState& state, ix::ImportPlan plan) -> asio::awaitable<Result<ix::ImportResult>> {
        co_return ix::import_commit(state, plan);
      },
      Required<ix::ImportPlan>{"plan"}));
  table.push_back(sync_row("import_cancel", ix::import_cancel));
  table.push_back(sync_row("import_progress", ix::import_progress));
}

}  // namespace tsl::import_
