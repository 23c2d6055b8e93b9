#pragma once
// The failure texts that callers branch on, the page among them (src/api/errorMarkers.ts keeps
// its copy, checked against this one): each written once here and compared through its name.
#include <string_view>

namespace tsl {

// A sealed vault was given no passphrase, or one that does not open it.
inline constexpr std::string_view kEncryptedMarker = "ENCRYPTED";
// The user closed a file dialog without choosing.
inline constexpr std::string_view kCancelledMarker = "CANCELLED";
// The passphrase does not open the vault of the device being joined.
inline constexpr std::string_view kPassphraseMismatchMarker = "PASSPHRASE_MISMATCH";
// `create_new_vault` found a file at the new vault's path.
inline constexpr std::string_view kVaultNameConflictMarker = "VAULT_NAME_CONFLICT";

}  // namespace tsl
