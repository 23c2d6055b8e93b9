// The secure clipboard. Both rows are synchronous: they hand their GTK work to the GTK thread
// and wait for it.
#include "secure_clipboard/rows.h"

#include "base/secure.h"
#include "secure_clipboard/commands.h"

namespace tsl::secure_clipboard {

void add_rows(std::vector<dispatch::Command>& table) {
  using dispatch::sync_row;

  table.push_back(sync_row("clear_secret_clipboard", [](AppState& state) -> Result<void> {
    clear_secret_clipboard(state);
    return {};
  }));
  table.push_back(sync_row(
      "write_secret_to_clipboard",
      [](AppState& state, SecureString text) { return write_secret_to_clipboard(state, text.view()); },
      dispatch::arg::Secret{"text"}));
}

}  // namespace tsl::secure_clipboard
