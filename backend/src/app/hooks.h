#pragma once
// What vault file operations call back into the features above them for, wired once at start-up.
#include "state/app_state.h"

namespace tsl::app {

// Seeding a new vault's "Vault Details" note, sweeping orphaned blobs when a vault is installed,
// starting the daily backup of the vault now current, and carrying this device's sync key to a
// re-encrypted copy.
void install_hooks(AppState& state);

}  // namespace tsl::app
