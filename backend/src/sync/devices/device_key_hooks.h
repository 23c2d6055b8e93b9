#pragma once
// The device keys file of the running application, in the folder of its configuration file, as
// the pairing, listening and re-encryption code reach it through AppState.
#include "base/result.h"
#include "state/app_state.h"
#include "sync/devices/secret_key.h"
#include "vault/vault.h"

namespace tsl::sync {

// This device's key pair for the open vault, created and stored on first use. The caller holds
// the vault under the "vault" lock.
Result<StaticKeyPair> load_or_create_static_key(AppState& state, const vault::Vault& vault);

// Lets re-encryption carry the vault's device key over to the re-encrypted copy.
void install_device_key_hooks(AppState& state);

}  // namespace tsl::sync
