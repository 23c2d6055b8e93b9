#pragma once
// What vault file operations call back into notes and blobs for, wired once at start-up.
#include "lib/state/app_state.h"

namespace tsl::notes {

// Seeding a new vault's "Vault Details" note, and sweeping orphaned blobs when a vault is installed.
void install_notes_hooks(AppState& state);

}  // namespace tsl::notes
