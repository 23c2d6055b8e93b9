// Secret references resolved through KeePassHTTP. Every row is synchronous: it waits for its
// exchanges on the command thread, one call at a time.
#include "keepasshttp/rows.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/secure.h"
#include "keepasshttp/commands.h"

namespace tsl::keepasshttp {

// Each closure captures `keepass` by value. A captured reference would dangle once the caller's
// endpoint is gone, at once for the default argument, which is a temporary.
void add_rows(std::vector<dispatch::Command>& table, const Endpoint& keepass) {
  using dispatch::sync_row;
  using Text = dispatch::arg::Required<std::string>;

  // An absent credential stays nullopt and is not turned into an empty string. The view points
  // into `existing`, which lives until the call returns.
  table.push_back(sync_row(
      "keepass_authenticate",
      [keepass](AppState&, std::optional<SecureString> existing) {
        return keepass_authenticate(existing ? std::optional<std::string_view>(existing->view()) : std::nullopt,
                                    keepass);
      },
      dispatch::arg::OptionalSecret{"existing"}));
  // Descriptors follow the order of the closure's parameters after AppState: credential first,
  // then refs.
  table.push_back(sync_row(
      "resolve_secrets",
      [keepass](AppState&, SecureString credential, std::vector<SecretRef> refs) {
        return resolve_secrets(credential.view(), refs, keepass);
      },
      dispatch::arg::Secret{"credential"}, dispatch::arg::Required<std::vector<SecretRef>>{"refs"}));
  // Only the credential is taken as a secret; entry and field are plain text.
  table.push_back(sync_row(
      "validate_secret",
      [keepass](AppState&, SecureString credential, std::string entry, std::string field) {
        return validate_secret(credential.view(), entry, field, keepass);
      },
      dispatch::arg::Secret{"credential"}, Text{"entry"}, Text{"field"}));
}

}  // namespace tsl::keepasshttp
