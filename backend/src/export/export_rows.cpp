// Markdown export. Asynchronous: the folder dialog and the writing of every note and image run
// in the command's own task, never on the command thread.
#include "export/export_rows.h"

#include <string>

#include <asio/awaitable.hpp>

#include "export/export_markdown.h"

namespace tsl::export_ {

void add_export_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform) {
  table.push_back(dispatch::async_row(
      "export_markdown", [pick = platform.pick_export_folder](AppState& state) -> asio::awaitable<Result<ExportSummary>> {
        if (!pick) co_return fail(std::string(dispatch::kNoFileDialog));
        co_return export_markdown(state, pick);
      }));
}

}  // namespace tsl::export_
