/*
 * Creates or opens a vault file and makes the result the current vault of the application.
 * Installing sweeps orphaned blobs, replaces the vault in its slot, releases that slot, then
 * updates the path, lock flag, boot error, passphrase and checkpoints one by one. Each slot has
 * its own lock, so a failure partway leaves the earlier changes in place.
 */
#include "backup/daily_backup.h"
#include "lib/log/log.h"
#include "vault/config/app_config.h"
#include "vault/files/files.h"
#include "vault/files/held_slot.h"
#include "vault/files/paths.h"

namespace tsl::vault {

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
    // With no passphrase given, the stored one is cleared, so the one kept for the previous vault
    // does not linger.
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
  // The first lock on the path ended with its block, so it is taken again to read the path for the
  // backup.
  auto db_path = lock_named(state.db_path);
  if (!db_path) return db_path.failure();
  backup::spawn_daily_backup(state.config_path, **db_path);
  return {};
}

}  // namespace

// One mutex serves the whole process, and the caller must keep the returned lock for as long as
// its command runs. Being recursive, it lets a command that already holds it call
// install_joined_vault on the same thread.
std::unique_lock<std::recursive_mutex> serialize_file_commands() {
  static std::recursive_mutex commands;
  return std::unique_lock(commands);
}

void sweep_orphans(AppState& state, Vault& vault) {
  auto swept = state.hooks.sweep_orphaned_blobs(vault);
  if (!swept) log::warn(kLogTarget, "Blob sweep on open failed (non-fatal): {}", swept.error());
}

Result<Vault> open_or_create_vault(const std::filesystem::path& path, OptionalText passphrase, OptionalText tier) {
  if (!path_exists(path)) {
    if (auto made = create_private_file(path); !made) return made.failure();
    return create_vault(path, passphrase, tier);
  }
  std::error_code error;
  // An existing file of zero bytes counts as new and gets a vault created in it. If the size
  // cannot be read, open_vault is left to report the problem.
  if (std::filesystem::file_size(path, error) == 0 && !error) return create_vault(path, passphrase, tier);
  return open_vault(path, passphrase);
}

Result<void> install_into_held_slot(AppState& state, VaultSlot slot, Vault vault, const std::filesystem::path& path,
                                    OptionalText passphrase) {
  // The replaced vault closes here, which wipes its key.
  slot->reset();
  slot->emplace(std::move(vault));
  // Let go before set_current_slots takes the other locks, so the vault slot is not held while
  // waiting for them.
  slot.release();
  return set_current_slots(state, path, passphrase);
}

Result<void> install_vault(AppState& state, Vault vault, const std::filesystem::path& path,
                           OptionalText passphrase) {
  // Runs while the vault is still private to this call, so the slot is not locked during the
  // sweep.
  sweep_orphans(state, vault);
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  return install_into_held_slot(state, std::move(*slot), std::move(vault), path, passphrase);
}

Result<void> install_joined_vault(AppState& state, Vault vault, const std::filesystem::path& path,
                                  OptionalText passphrase) {
  auto serialized = serialize_file_commands();
  if (auto installed = install_vault(state, std::move(vault), path, passphrase); !installed) return installed;
  // Reached only after a successful install. If this step fails, the caller gets a failure
  // although the new vault is already in place.
  return remember_db_path(state, path);
}

// The first matching reason wins, so a running sync is named before a locked database. A lock that
// fails is skipped and the next reason is tried.
std::string no_database_message(AppState& state) {
  if (auto syncing = lock_named(state.sync_reconciling); syncing && **syncing) {
    return "A sync is running \u2014 it will finish in a moment";
  }
  if (auto locked = lock_named(state.lock_state); locked && **locked) {
    return "Database is locked \u2014 enter its passphrase first";
  }
  return "No database is open \u2014 pick or create one from the database menu";
}

}  // namespace tsl::vault
