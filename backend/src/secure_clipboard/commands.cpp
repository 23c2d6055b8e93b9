#include "secure_clipboard/commands.h"

#include <array>
#include <mutex>
#include <optional>
#include <utility>

#include "secure_clipboard/clipboard.h"

namespace tsl::secure_clipboard {
namespace {

// The hint password managers give so that clipboard managers skip the content.
const std::array<secure_clipboard::ClipboardTarget, 1> kSecretTargets = {
    secure_clipboard::ClipboardTarget{"x-kde-passwordManagerHint", "secret"}};

}  // namespace

Result<void> write_secret_to_clipboard(AppState& state, std::string_view text) {
  if (auto written = secure_clipboard::clipboard_set_text(text, kSecretTargets); !written) return written;
  // The clipboard work is done before the slot is taken; replacing the kept text wipes it.
  std::lock_guard lock(state.secure_clipboard.mutex);
  state.secure_clipboard.text = SecureString(text);
  return {};
}

void clear_secret_clipboard(AppState& state) {
  // Held for the whole clear, so a write cannot slip in between the comparison and the emptying.
  std::lock_guard lock(state.secure_clipboard.mutex);
  // Taken out first: the slot ends empty whatever the clipboard holds, and `kept` wipes itself.
  std::optional<SecureString> kept = std::exchange(state.secure_clipboard.text, std::nullopt);
  if (kept) secure_clipboard::clipboard_clear_text(kept->view());
  // The reveal's selection may have put the secrets there too.
  secure_clipboard::primary_clear_own();
}

}  // namespace tsl::secure_clipboard
