// Secret references resolved through KeePassHTTP, and the secure clipboard. Every row is
// synchronous: the KeePass rows wait for their exchanges on the command thread, one call at a
// time, and the clipboard rows hand their GTK work to the GTK thread and wait for it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keepasshttp/commands.h"
#include "lib/dispatch/table.h"
#include "lib/shared/secure.h"
#include "secure_clipboard/commands.h"

namespace tsl::dispatch {

void add_secret_rows(std::vector<Command>& table, const keepasshttp::Endpoint& keepass) {
  using Text = arg::Required<std::string>;
  using keepasshttp::SecretRef;

  table.push_back(sync_row("clear_secret_clipboard", [](AppState& state) -> Result<void> {
    secure_clipboard::clear_secret_clipboard(state);
    return {};
  }));
  table.push_back(sync_row(
      "keepass_authenticate",
      [keepass](AppState&, std::optional<SecureString> existing) {
        return keepasshttp::keepass_authenticate(
            existing ? std::optional<std::string_view>(existing->view()) : std::nullopt, keepass);
      },
      arg::OptionalSecret{"existing"}));
  table.push_back(sync_row(
      "resolve_secrets",
      [keepass](AppState&, SecureString credential, std::vector<SecretRef> refs) {
        return keepasshttp::resolve_secrets(credential.view(), refs, keepass);
      },
      arg::Secret{"credential"}, arg::Required<std::vector<SecretRef>>{"refs"}));
  table.push_back(sync_row(
      "validate_secret",
      [keepass](AppState&, SecureString credential, std::string entry, std::string field) {
        return keepasshttp::validate_secret(credential.view(), entry, field, keepass);
      },
      arg::Secret{"credential"}, Text{"entry"}, Text{"field"}));
  table.push_back(sync_row(
      "write_secret_to_clipboard",
      [](AppState& state, SecureString text) {
        return secure_clipboard::write_secret_to_clipboard(state, text.view());
      },
      arg::Secret{"text"}));
}

}  // namespace tsl::dispatch
