#pragma once
// A stored note's text, read for comparing and merging, in a buffer that wipes itself.
#include "base/ids.h"
#include "base/result.h"
#include "base/secure.h"
#include "vault/vault.h"

namespace tsl::sync {

// The empty text when the item has no body (or no item has the id).
Result<SecureString> load_note_text(vault::Vault& vault, const ItemId& note);

}  // namespace tsl::sync
