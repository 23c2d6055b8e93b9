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
namespace {

// An argument text that carries a secret (a credential, a secret value) is wiped once the body
// is done with it.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string* text) : text_(text) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() {
    if (text_ != nullptr) wipe(*text_);
  }

 private:
  std::string* text_;
};

}  // namespace

void add_secret_rows(std::vector<Command>& table, const keepasshttp::Endpoint& keepass) {
  using Text = arg::Required<std::string>;
  using keepasshttp::SecretRef;

  table.push_back(sync_row("clear_secret_clipboard", [](AppState& state) -> Result<void> {
    secure_clipboard::clear_secret_clipboard(state);
    return {};
  }));
  table.push_back(sync_row(
      "keepass_authenticate",
      [keepass](AppState&, std::optional<std::string> existing) {
        WipeOnExit wiped(existing ? &*existing : nullptr);
        return keepasshttp::keepass_authenticate(
            existing ? std::optional<std::string_view>(*existing) : std::nullopt, keepass);
      },
      arg::Optional<std::string>{"existing"}));
  table.push_back(sync_row(
      "resolve_secrets",
      [keepass](AppState&, std::string credential, std::vector<SecretRef> refs) {
        WipeOnExit wiped(&credential);
        return keepasshttp::resolve_secrets(credential, refs, keepass);
      },
      Text{"credential"}, arg::Required<std::vector<SecretRef>>{"refs"}));
  table.push_back(sync_row(
      "validate_secret",
      [keepass](AppState&, std::string credential, std::string entry, std::string field) {
        WipeOnExit wiped(&credential);
        return keepasshttp::validate_secret(credential, entry, field, keepass);
      },
      Text{"credential"}, Text{"entry"}, Text{"field"}));
  table.push_back(sync_row(
      "write_secret_to_clipboard",
      [](AppState& state, std::string text) {
        WipeOnExit wiped(&text);
        return secure_clipboard::write_secret_to_clipboard(state, text);
      },
      Text{"text"}));
}

}  // namespace tsl::dispatch
