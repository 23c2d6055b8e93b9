/*
 * Changes which vault file is current, by switching to another file or creating a new one. Each
 * command takes the file command lock, refuses while a sync holds the vault, and has the new vault
 * open in hand before it replaces the current one. `install_and_remember` then puts it in place
 * and records its path. The one other way to leave the current vault is `lock_on`, for a file that
 * `switch_database` finds encrypted and cannot open.
 */
#include "base/clock.h"
#include "base/failure_markers.h"
#include "base/log.h"
#include "base/private_file.h"
#include "config/app_config.h"
#include "config/data_dir.h"
#include "vault_files/files.h"
#include "vault_files/held_slot.h"
#include "vault_files/paths.h"

namespace tsl::vault_files {

namespace {

struct CurrentPath {
  // A copy, so it can be used after "DB path" is released.
  std::filesystem::path path;
  bool reopen_needed = true;  // false: newPath is already the open, unlocked vault
};

// Under "DB path": whether newPath is the current vault and in use, so that switching to it
// changes nothing. A current path whose vault is neither open nor lent is opened again, so that a
// failed open can be retried.
Result<CurrentPath> read_current(AppState& state, const std::filesystem::path& new_path) {
  auto db_path = lock_named(state.db_path);
  if (!db_path) return db_path.failure();
  CurrentPath current{**db_path};
  bool locked = false;
  {
    auto lock_state = lock_named(state.lock_state);
    if (!lock_state) return lock_state.failure();
    locked = **lock_state;
  }
  // A locked application has to open the file again even at the same path. The comparison is by
  // spelling, so a link to the current file counts as another file.
  if (locked || !same_path(new_path, current.path)) return current;
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  bool in_use = (*slot)->has_value();
  if (!in_use) {
    // An empty slot has two meanings: with this flag set a sync run has borrowed the vault, which
    // is still in use; with it clear nothing is open and the file must be reopened. Read while
    // "vault" is held, so both values belong together.
    auto syncing = lock_named(state.sync_reconciling);
    if (!syncing) return syncing.failure();
    in_use = **syncing;
  }
  current.reopen_needed = !in_use;
  return current;
}

// Waits for the passphrase of the file at newPath: no vault open, the application locked on it.
Result<void> lock_on(AppState& state, const std::filesystem::path& new_path) {
  {
    auto slot = lock_named(state.vault);
    if (!slot) return slot.failure();
    (*slot)->reset();
  }
  {
    auto db_path = lock_named(state.db_path);
    if (!db_path) return db_path.failure();
    **db_path = new_path;
  }
  {
    auto lock_state = lock_named(state.lock_state);
    if (!lock_state) return lock_state.failure();
    **lock_state = true;
  }
  {
    auto stored = lock_passphrase(state);
    if (!stored) return stored.failure();
    **stored = std::nullopt;
  }
  // Last, so the path is remembered only when all four slots have been changed.
  return config::remember_db_path(state, new_path);
}

Result<std::string> install_and_remember(AppState& state, vault::Vault vault, const std::filesystem::path& path,
                                         OptionalText passphrase) {
  if (auto installed = install_vault(state, std::move(vault), path, passphrase); !installed) {
    return installed.failure();
  }
  // By now the vault is current, so a failure here reports the path that was not remembered and
  // does not undo the install.
  if (auto remembered = config::remember_db_path(state, path); !remembered) return remembered.failure();
  return path_text(path);
}

// A given path is used as it is, and no folder is made for it. Otherwise the file goes into the
// "vaults" folder of the application's data, so a stem of "notes" gives "vaults/notes.vault".
Result<std::filesystem::path> new_vault_target(std::string_view name, const std::optional<std::filesystem::path>& path) {
  if (path) return *path;
  auto data_dir = config::app_data_dir();
  if (!data_dir) return data_dir.failure();
  std::filesystem::path folder = *data_dir / "vaults";
  if (auto made = config::create_private_folders(folder); !made) return made.failure();
  return folder / (vault_file_stem(name) + ".vault");
}

}  // namespace

Result<std::string> switch_database(AppState& state, const std::filesystem::path& new_path, OptionalText passphrase) {
  auto serialized = serialize_file_commands();
  if (auto syncing = refuse_while_syncing(state); !syncing) return syncing.failure();
  auto current = read_current(state, new_path);
  if (!current) return current.failure();
  // Answers with the stored spelling: a request for "/a//b.vault" gets "/a/b.vault" when that is
  // the current path.
  if (!current->reopen_needed) return path_text(current->path);
  if (auto stopped = state.hooks.stop_sync_listener(state); !stopped) return stopped.failure();
  auto opened = open_or_create_vault(new_path, passphrase, std::nullopt);
  if (opened) return install_and_remember(state, std::move(*opened), new_path, passphrase);
  // Any other failure leaves the former vault in its slot, with its path and passphrase unchanged.
  if (opened.error() != kEncryptedMarker) return opened.failure();
  if (auto locked = lock_on(state, new_path); !locked) return locked.failure();
  // Still a failure although the state has changed: the application is now locked on the new path.
  return fail(std::string(kEncryptedMarker));
}

Result<std::string> try_switch_database(AppState& state, const std::filesystem::path& new_path,
                                        OptionalText passphrase) {
  auto serialized = serialize_file_commands();
  if (auto syncing = refuse_while_syncing(state); !syncing) return syncing.failure();
  auto current = read_current(state, new_path);
  if (!current) return current.failure();
  if (!current->reopen_needed) return path_text(current->path);
  // Needed because `open_or_create_vault` would make a new, empty vault at a missing path.
  if (!path_exists(new_path)) return fail("That vault's file is no longer where it was");
  // Opened before the sync listener is stopped, so a wrong passphrase leaves both the listener and
  // the current vault as they were.
  auto opened = open_or_create_vault(new_path, passphrase, std::nullopt);
  if (!opened) return opened.failure();
  // The vault just opened closes when this answers.
  if (auto stopped = state.hooks.stop_sync_listener(state); !stopped) return stopped.failure();
  return install_and_remember(state, std::move(*opened), new_path, passphrase);
}

Result<std::string> create_new_vault(AppState& state, std::string_view name,
                                     const std::optional<std::filesystem::path>& path, OptionalText passphrase,
                                     OptionalText tier) {
  auto serialized = serialize_file_commands();
  if (auto syncing = refuse_while_syncing(state); !syncing) return syncing.failure();
  auto target = new_vault_target(name, path);
  if (!target) return target.failure();
  if (path_exists(*target)) return fail(std::string(kVaultNameConflictMarker));
  // Claims the name: a file that appeared since the check is not taken over.
  if (auto made = create_private_file(*target); !made) return made.failure();
  // Fills the empty file claimed above. On failure that file is removed, as it would otherwise
  // keep the name taken for the next try.
  auto created = vault::create_vault(*target, passphrase, tier);
  if (!created) {
    std::error_code ignored;
    std::filesystem::remove(*target, ignored);
    return created.failure();
  }
  std::string date = now_utc().substr(0, 10);
  // Seeded while the vault is still owned here, before other commands can reach it through the
  // slot. The vault is usable without the note, so a failure is only logged.
  if (auto seeded = state.hooks.seed_vault_details_note(*created, date); !seeded) {
    log::warn(kLogTarget, "Could not seed the Vault Details note (non-fatal): {}", seeded.error());
  }
  return install_and_remember(state, std::move(*created), *target, passphrase);
}

}  // namespace tsl::vault_files
