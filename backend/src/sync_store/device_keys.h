#pragma once
// The device keys file "device.keys" in the application data folder: this device's sync secret
// and port for each vault, kept outside the vault so that a copied vault file does not carry them.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>

#include "base/result.h"
#include "sync_store/records.h"
#include "vault/vault.h"

namespace tsl::sync_store {

// "device.keys" in the folder of the configuration file ("." when the path has none): the one
// place every part of the application looks for it.
std::filesystem::path device_keys_file(const std::filesystem::path& config_path);

// A missing file reads as no entries; "failed to read device keys: {}" for any other read
// failure, "the device keys file is unreadable ({}) — sync cannot tell which device this is"
// for content that does not parse.
Result<Entries> read_device_keys_file(const std::filesystem::path& keys_file);
// Compact JSON into "device.keys.tmp" beside it (mode 0600), flushed to disk, then renamed over
// the file: a reader sees the old file or the new one, never part of one.
Result<void> write_device_keys_file(const std::filesystem::path& keys_file, const Entries& entries);

// This vault's entry: for a plain vault the first "plain" entry naming its id, for a vault with
// passphrase the first "sealed" entry its key opens. Entries of the other kind are passed over.
std::optional<std::size_t> find_device_key_entry(const vault::Vault& vault, const Entries& entries);

// Every read-modify-write of the file in this process holds this one lock from the read to the
// rename: two that overlapped would each write back what they read, and one change would be lost
// (a lost entry gives this device a new key for its vault, which its peers then refuse).
[[nodiscard]] std::unique_lock<std::mutex> lock_device_keys_file();

// Drops this vault's entry and writes the others back in their order; without an entry the file
// is left untouched.
Result<void> remove_device_key(const vault::Vault& vault, const std::filesystem::path& keys_file);

}  // namespace tsl::sync_store
