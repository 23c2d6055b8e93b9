// The page's log records and the diagnostics report.
#include "diagnostics/rows.h"

#include <string>

#include "diagnostics/diagnostics.h"

namespace tsl::diagnostics {

void add_rows(std::vector<dispatch::Command>& table) {
  using dispatch::sync_row;
  using Text = dispatch::arg::Required<std::string>;
  // With no argument specifications, any keys the page sends are ignored.
  table.push_back(sync_row("get_diagnostics", [](AppState& state) { return get_diagnostics(state); }));
  // The specifications must follow the body's parameter order: both are strings, so swapping them
  // would compile and mix up level and message.
  table.push_back(sync_row(
      "log_frontend",
      [](AppState&, std::string level, std::string message) -> Result<void> {
        log_frontend(level, message);
        return {};
      },
      Text{"level"}, Text{"message"}));
}

}  // namespace tsl::diagnostics
