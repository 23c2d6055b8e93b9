#pragma once
// Copying a revealed secret: the clipboard gets it marked so that clipboard managers leave it
// out of their history, and the backend keeps one copy so that clearing takes back only that
// secret, never something the user copied since.
#include <string_view>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::secure_clipboard {

// Puts `text` on the clipboard and keeps it in place of the previously kept secret, which is
// wiped. A failed write changes nothing.
Result<void> write_secret_to_clipboard(AppState& state, std::string_view text);

// Forgets and wipes the kept secret, emptying the clipboard first while it still holds exactly
// that secret of ours, and gives up the PRIMARY selection while this process owns it. A clipboard
// that cannot be reached is left as it is.
void clear_secret_clipboard(AppState& state);

}  // namespace tsl::secure_clipboard
