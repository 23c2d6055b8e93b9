#pragma once
// The "Vault Details" note every new vault starts with: when and where it was made, and what the
// user should know about plaintext vaults, pairing and files.
#include <string>
#include <string_view>

#include "base/result.h"
#include "vault/vault.h"

namespace tsl::notes {

// The note's text for a vault created on `date` (YYYY-MM-DD) on the computer named `host`.
std::string vault_details_text(std::string_view date, std::string_view host);
// A new root note "Vault Details" with that text, named after this computer ("this device" when
// its name cannot be read).
Result<void> seed_vault_details_note(vault::Vault& vault, std::string_view date);

}  // namespace tsl::notes
