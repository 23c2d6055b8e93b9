/*
 * Opens or creates a vault file and makes the result the application's current vault. A caller
 * gets a vault from `open_or_create_vault` and hands it to `install_vault`, which sweeps it, takes
 * the "vault" slot and swaps it in. With that slot released, the path, lock flag, boot error,
 * passphrase and checkpoints follow one by one. They do not change as one step, so callers hold
 * `serialize_file_commands` around the whole run.
 */
#include "base/log.h"
#include "config/app_config.h"
#include "vault_files/files.h"
#include "vault_files/held_slot.h"
#include "vault_files/paths.h"

namespace tsl::vault_files {

namespace {

// Each slot is taken, changed and released before the next; a failed lock stops here.
Result<void> set_current_slots(AppState& state, const std::filesystem::path& path, OptionalText passphrase) {
  {
    auto db_path = lock_named(state.db_path);
    if (!db_path) return db_path.failure();
    **db_path = path;
  }
  {
    auto locked = lock_named(state.lock_state);
    if (!locked) return locked.failure();
    **locked = false;
  }
  {
    auto boot_error = lock_boot_open_error(state);
    if (!boot_error) return boot_error.failure();
    boot_error->operator*().reset();
  }
  {
    auto stored = lock_passphrase(state);
    if (!stored) return stored.failure();
    if (passphrase) {
      **stored = SecureString(*passphrase);
    } else {
      **stored = std::nullopt;
    }
  }
  {
    auto checkpoints = lock_auto_checkpoints(state);
    if (!checkpoints) return checkpoints.failure();
    (*checkpoints)->clear();
  }
  // Taken afresh and kept through the call, so the hook gets the path stored above.
  auto db_path = lock_named(state.db_path);
  if (!db_path) return db_path.failure();
  state.hooks.start_daily_backup(state.config_path, **db_path);
  return {};
}

}  // namespace

std::unique_lock<std::recursive_mutex> serialize_file_commands() {
  static std::recursive_mutex commands;
  return std::unique_lock(commands);
}

void sweep_orphans(AppState& state, vault::Vault& vault) {
  auto swept = state.hooks.sweep_orphaned_blobs(vault);
  if (!swept) log::warn(kLogTarget, "Blob sweep on open failed (non-fatal): {}", swept.error());
}

Result<vault::Vault> open_or_create_vault(const std::filesystem::path& path, OptionalText passphrase,
                                          OptionalText tier) {
  if (!path_exists(path)) return vault::create_vault(path, passphrase, tier);
  std::error_code error;
  // An empty file counts as a missing one and gets a new vault. When the size cannot be read,
  // `open_vault` is left to report why. The tier matters only on the two creating branches.
  if (std::filesystem::file_size(path, error) == 0 && !error) return vault::create_vault(path, passphrase, tier);
  return vault::open_vault(path, passphrase);
}

Result<void> install_into_held_slot(AppState& state, VaultSlot slot, vault::Vault vault,
                                    const std::filesystem::path& path, OptionalText passphrase) {
  // Checked again under "vault": a lease taken since the command's first check would close this
  // vault when it ends.
  if (auto syncing = refuse_while_syncing(state); !syncing) return syncing;
  // The replaced vault closes here, which wipes its key.
  slot->reset();
  slot->emplace(std::move(vault));
  // Must come before the other slots are taken: `read_current` waits for "vault" while holding "DB
  // path", and holding them here in the reverse order could deadlock.
  slot.release();
  return set_current_slots(state, path, passphrase);
}

Result<void> install_vault(AppState& state, vault::Vault vault, const std::filesystem::path& path,
                           OptionalText passphrase) {
  // Done while the vault still belongs to this call, so "vault" is not held during the sweep.
  sweep_orphans(state, vault);
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  return install_into_held_slot(state, std::move(*slot), std::move(vault), path, passphrase);
}

Result<void> install_joined_vault(AppState& state, vault::Vault vault, const std::filesystem::path& path,
                                  OptionalText passphrase) {
  auto serialized = serialize_file_commands();
  // The path is remembered only once the install has succeeded, so a refused vault leaves the
  // remembered path alone.
  if (auto installed = install_vault(state, std::move(vault), path, passphrase); !installed) return installed;
  return config::remember_db_path(state, path);
}

}  // namespace tsl::vault_files
