#pragma once
// The commands on the current vault file: its status, moving to another file, creating one,
// re-encrypting it, copying it and carrying it to and from the page, and the routines every
// change of the current vault shares. Each takes the application state and answers its value
// or the text the page shows.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "state/app_state.h"
#include "state/vault_gate.h"
#include "vault/vault.h"

namespace tsl::json {
class Record;
}

namespace tsl {
// {"path":…,"was_encrypted":…}, the path as its lossy text.
const json::Record& json_record(const SupersededOriginal*);
}  // namespace tsl

namespace tsl::vault_files {

using OptionalText = std::optional<std::string_view>;

// The answer of `init_database`: {"locked":…,"vaultOpen":…,"openError":…}.
struct DbStatus {
  bool locked = false;
  bool vault_open = false;
  std::optional<std::string> open_error;
};
const json::Record& json_record(const DbStatus*);

// The answer of `get_app_features`: {"importExport":true,"vaultFileOps":false}.
struct AppFeatures {
  bool import_export = true;
  bool vault_file_ops = false;
};
const json::Record& json_record(const AppFeatures*);

// 512 MiB: the most `export_vault_bytes` and `import_vault_bytes` carry.
inline constexpr std::uint64_t kVaultBytesLimit = 536'870'912;
// "Vault file is too large ({} MiB); the limit is {} MiB" above the limit.
Result<void> check_vault_size(std::uint64_t size);

// Creates a vault where there is no file or an empty one (tier and passphrase apply), else opens it.
Result<vault::Vault> open_or_create_vault(const std::filesystem::path& path, OptionalText passphrase,
                                          OptionalText tier);
// The one way a vault becomes the current one; the vault it replaces is closed.
Result<void> install_vault(AppState& state, vault::Vault vault, const std::filesystem::path& path,
                           OptionalText passphrase);
// `install_vault`, then the configuration names the path.
Result<void> install_joined_vault(AppState& state, vault::Vault vault, const std::filesystem::path& path,
                                  OptionalText passphrase);

Result<DbStatus> init_database(AppState& state);
Result<std::string> get_current_database_path(AppState& state);
bool vault_exists(const std::filesystem::path& path);
AppFeatures app_features();

// Each answers the text of the path now current; "ENCRYPTED" leaves the application locked on
// the new path (switch) or changes nothing (try-switch).
Result<std::string> switch_database(AppState& state, const std::filesystem::path& new_path, OptionalText passphrase);
Result<std::string> try_switch_database(AppState& state, const std::filesystem::path& new_path,
                                        OptionalText passphrase);
// Without a path the file is "vaults/{stem}.vault" in the data folder; "VAULT_NAME_CONFLICT"
// when the target exists.
Result<std::string> create_new_vault(AppState& state, std::string_view name,
                                     const std::optional<std::filesystem::path>& path, OptionalText passphrase,
                                     OptionalText tier);

// A new passphrase (none: no passphrase) and tier, in place or into a new file that becomes current.
Result<std::string> reencrypt_database(AppState& state, const std::optional<std::filesystem::path>& new_path,
                                       OptionalText passphrase, OptionalText tier);
Result<std::optional<SupersededOriginal>> superseded_original_info(AppState& state);
Result<void> remove_superseded_original(AppState& state);
// Overwrites a regular file with zeros, deletes it, and does the same to its "-journal".
Result<void> shred_and_remove(const std::filesystem::path& path);

// Copies the file byte for byte and goes on in the copy.
Result<std::string> save_database_as(AppState& state, const std::filesystem::path& new_path);
// The vault file as Base64, a consistent copy taken through SQLite when the vault is open.
Result<std::string> export_vault_bytes(AppState& state);
// Writes the bytes into "imports" in the data folder and switches to them without a passphrase.
Result<std::string> import_vault_bytes(AppState& state, std::string_view bytes_base64, OptionalText suggested_name);

}  // namespace tsl::vault_files
