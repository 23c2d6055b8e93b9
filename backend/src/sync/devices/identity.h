#pragma once
// This device's sync identity inside a vault: which static key it uses there and which identity
// that key replaced, and the DeviceIdentity it hands the other device when pairing.
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "sync/devices/pairing_records.h"
#include "sync/devices/secret_key.h"
#include "sync_store/records.h"
#include "vault/vault.h"

namespace tsl::sync {

// None in a vault that has none yet.
Result<std::optional<sync_store::IdentityRecord>> load_identity_record(vault::Vault& vault);
// Makes the stored identity name this public key. Nothing is written when it already does; a
// replaced identity becomes the new one's predecessor (its device id). "stored public key has the
// wrong length" for a stored record whose key is not 32 bytes.
Result<void> save_identity_record(vault::Vault& vault, const PublicKey& public_key);
// Version 1, the key's device id, the name for this pairing, the stored identity's predecessor
// and the port this device listens on now (none when it does not). Run save_identity_record
// first, so that the predecessor sent is the one just recorded.
Result<DeviceIdentity> own_device_identity(vault::Vault& vault, const PublicKey& public_key,
                                                  std::string name,
                                                  std::optional<std::uint16_t> sync_port);

}  // namespace tsl::sync
