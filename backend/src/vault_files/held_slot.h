#pragma once
// Shared inside the vault file commands: installing into a "vault" slot the caller already holds,
// for the re-encryption that keeps writers out from its copy until its result is current.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "state/app_state.h"
#include "state/vault_gate.h"
#include "vault_files/files.h"

namespace tsl::vault_files {

inline constexpr std::string_view kLogTarget = "tessaline_lib::db";

// Held by every command that changes which file is current or replaces it, for its whole run
// and before any slot: a switch that opened a file just before a re-encryption renamed a copy
// over it would otherwise install the replaced file, and its writes would vanish with it. The
// dispatcher runs these commands one at a time anyway; this keeps other callers to that rule.
// Re-entrant, as the commands that end in a switch call `switch_database`.
std::unique_lock<std::recursive_mutex> serialize_file_commands();

// The first step of `install_vault`: a failed sweep of unreferenced blobs is only logged.
void sweep_orphans(AppState& state, vault::Vault& vault);
// `install_vault` from its second step on, with "vault" already held; releases it after the put.
Result<void> install_into_held_slot(AppState& state, VaultSlot slot, vault::Vault vault,
                                    const std::filesystem::path& path, OptionalText passphrase);

}  // namespace tsl::vault_files
