#pragma once
// The key check a sealed vault keeps of its own passphrase, so that even an empty vault refuses
// a wrong one. Internal to vault storage.
#include <optional>

#include "base/result.h"
#include "crypto/crypto.h"
#include "db/store.h"
#include "vault/vault.h"

namespace tsl::vault {

// The fixed label sealed under the vault key.
Result<KeyCheckWire> seal_key_check(const crypto::VaultKey& key, const VaultId& vault_id);
// Whether the key opens the check to the label; never an error for a wrong key.
bool key_check_opens(const KeyCheckWire& check, const crypto::VaultKey& key, const VaultId& vault_id);

// The stored form of a check, for the vault's `vault_key_check` row.
db::SealedRow key_check_row(const KeyCheckWire& check);
// The stored check's verdict on a key, or none when the vault keeps no check.
Result<std::optional<bool>> stored_key_check_accepts(db::Store& store, const crypto::VaultKey& key,
                                                     const VaultId& vault_id);

}  // namespace tsl::vault
