#include <fmt/format.h>

#include "base/log.h"
#include "base/unicode.h"
#include "config/app_config.h"
#include "vault_files/files.h"
#include "vault_files/held_slot.h"
#include "vault_files/paths.h"

namespace tsl::vault_files {

namespace {

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// ".{name}.rekey-{ms}" beside the file; "vault" stands in for a name that is missing or not text.
std::filesystem::path rekey_temp_path(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  if (name.empty() || !is_valid_utf8(name)) name = "vault";
  return path.parent_path() / fmt::format(".{}.rekey-{}", name, unix_millis());
}

// A new vault at a missing or empty path with every item of the source, keeping the source's
// addressing key so that blob ids stay the hashes of their bytes.
Result<vault::Vault> write_copy(vault::Vault& source, const std::filesystem::path& target, OptionalText passphrase,
                                OptionalText tier) {
  auto copy = vault::create_vault(target, passphrase, tier, ByteView(source.header().addressing_key));
  if (!copy) return copy.failure();
  if (auto copied = vault::copy_items_into(source, *copy); !copied) return copied.failure();
  return copy;
}

// The copy as its file opens again.
Result<vault::Vault> write_checked_copy(vault::Vault& source, const std::filesystem::path& target,
                                        OptionalText passphrase, OptionalText tier) {
  if (auto written = write_copy(source, target, passphrase, tier); !written) return written.failure();
  return open_or_create_vault(target, passphrase, std::nullopt);
}

// "vault" stays held from the copy until the result is current: a write that lands in the old
// vault after the copy began would otherwise vanish with the file the copy replaces.
Result<std::string> reencrypt_in_place(AppState& state, OptionalText passphrase, OptionalText tier) {
  std::filesystem::path path;
  {
    auto db_path = lock_named(state.db_path);
    if (!db_path) return db_path.failure();
    path = **db_path;
  }
  std::filesystem::path temp = rekey_temp_path(path);
  auto slot = lock_open_vault(state, kNoDatabaseOpen);
  if (!slot) return slot.failure();
  auto written = write_checked_copy(***slot, temp, passphrase, tier);
  if (!written) {
    remove_quietly(temp);
    return written.failure();
  }
  std::optional<vault::Vault> copy(std::move(*written));
  auto discard_copy = [&] {
    copy.reset();
    remove_quietly(temp);
  };
  if (auto stopped = state.hooks.stop_sync_listener(state); !stopped) {
    discard_copy();
    return stopped.failure();
  }
  std::optional<SecureString> old_passphrase;
  {
    auto stored = lock_passphrase(state);
    if (!stored) {
      discard_copy();
      return stored.failure();
    }
    old_passphrase = **stored;
  }
  // This device's sync key follows the vault to its new id and key before the file is replaced,
  // so that a failure here changes nothing.
  if (auto carried = state.hooks.carry_device_key(state, ***slot, *copy, true); !carried) {
    discard_copy();
    return carried.failure();
  }
  (*slot)->reset();
  OptionalText old_text;
  if (old_passphrase) old_text = old_passphrase->view();

  std::error_code renamed;
  std::filesystem::rename(temp, path, renamed);
  if (renamed) {
    auto reopened = open_or_create_vault(path, old_text, std::nullopt);
    if (!reopened) {
      discard_copy();
      return reopened.failure();
    }
    // The original stays current, so its sync key goes back to it.
    if (auto restored = state.hooks.carry_device_key(state, *copy, *reopened, true); !restored) {
      log::warn(kLogTarget, "Could not give the device key back to the vault (non-fatal): {}", restored.error());
    }
    discard_copy();
    sweep_orphans(state, *reopened);
    auto installed = install_into_held_slot(state, std::move(*slot), std::move(*reopened), path, old_text);
    if (!installed) return installed.failure();
    return fail("Could not replace the database file: {}", renamed.message());
  }
  copy.reset();
  auto reopened = open_or_create_vault(path, passphrase, std::nullopt);
  if (!reopened) return reopened.failure();
  sweep_orphans(state, *reopened);
  auto installed = install_into_held_slot(state, std::move(*slot), std::move(*reopened), path, passphrase);
  if (!installed) return installed.failure();
  return path_text(path);
}

// Nothing at newPath is touched until the copy is complete beside it; the rename then replaces
// whatever was there, and a journal left by the file it replaced goes with it. "vault" stays held
// from the copy until the new file is current, as a write into the original after the copy began
// would vanish with it when the superseded original is removed.
Result<std::string> reencrypt_into(AppState& state, const std::filesystem::path& new_path, OptionalText passphrase,
                                   OptionalText tier) {
  std::filesystem::path old_path;
  {
    auto db_path = lock_named(state.db_path);
    if (!db_path) return db_path.failure();
    if (same_path(new_path, **db_path) || same_file(new_path, **db_path)) {
      return fail("Choose a different file than the one currently open");
    }
    old_path = **db_path;
  }
  bool was_encrypted = false;
  {
    auto stored = lock_passphrase(state);
    if (!stored) return stored.failure();
    was_encrypted = (*stored)->has_value();
  }
  std::filesystem::path temp = rekey_temp_path(new_path);
  auto slot = lock_open_vault(state);
  if (!slot) return slot.failure();
  {
    auto written = write_copy(***slot, temp, passphrase, tier);
    if (!written) {
      remove_quietly(temp);
      return written.failure();
    }
    // The original file stays, with its own sync key; the copy gets the same key under its new id.
    std::optional<vault::Vault> copy(std::move(*written));
    if (auto carried = state.hooks.carry_device_key(state, ***slot, *copy, false); !carried) {
      copy.reset();
      remove_quietly(temp);
      return carried.failure();
    }
  }  // the copy closes before its file is moved into place
  std::error_code renamed;
  std::filesystem::rename(temp, new_path, renamed);
  if (renamed) {
    remove_quietly(temp);
    return fail(renamed.message());
  }
  remove_leftover_journals(new_path);
  if (auto stopped = state.hooks.stop_sync_listener(state); !stopped) return stopped.failure();
  auto opened = open_or_create_vault(new_path, passphrase, std::nullopt);
  if (!opened) return opened.failure();
  sweep_orphans(state, *opened);
  auto installed = install_into_held_slot(state, std::move(*slot), std::move(*opened), new_path, passphrase);
  if (!installed) return installed.failure();
  if (auto remembered = config::remember_db_path(state, new_path); !remembered) return remembered.failure();
  {
    auto superseded = lock_superseded_original(state);
    if (!superseded) return superseded.failure();
    if (passphrase) {
      **superseded = SupersededOriginal{old_path, was_encrypted};
    } else {
      **superseded = std::nullopt;
    }
  }
  return path_text(new_path);
}

}  // namespace

Result<std::string> reencrypt_database(AppState& state, const std::optional<std::filesystem::path>& new_path,
                                       OptionalText passphrase, OptionalText tier) {
  auto serialized = serialize_file_commands();
  if (auto syncing = refuse_while_syncing(state); !syncing) return syncing.failure();
  if (new_path) return reencrypt_into(state, *new_path, passphrase, tier);
  return reencrypt_in_place(state, passphrase, tier);
}

}  // namespace tsl::vault_files
