#pragma once
// This device's static key for each vault, kept in "device.keys" in the application data folder
// (the folder of "config.json") and never inside the vault, which is copied between devices. A
// plain vault's entry is found by the vault id; an encrypted vault's entry is sealed with the
// vault key and found by opening it. Every write is a read-modify-write under the one lock of the
// file, so no two writers in this process lose each other's entries.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "base/result.h"
#include "base/secure.h"
#include "sync/devices/secret_key.h"
#include "sync_store/device_keys.h"
#include "vault/vault.h"

namespace tsl::sync {

using sync_store::device_keys_file;

// The file and the open vault whose entry the operations read and write. The vault is borrowed:
// the caller holds it under the "vault" lock or has taken it out for a sync run.
struct DeviceKeyStore {
  std::filesystem::path file;
  const vault::Vault& vault;
};

// An entry's contents as stored; a damaged file may hold a secret of another length.
struct DeviceKey {
  SecureBytes secret;
  std::optional<std::uint16_t> port;
};

// None when the file has no entry for the vault; "the device key would not open", "the device
// key entry is unreadable ({})" and the file's own errors otherwise.
Result<std::optional<DeviceKey>> load_device_key(const DeviceKeyStore& store);
// Writes this vault's entry, replacing an earlier one in its place. A file that does not parse is
// never overwritten.
Result<void> save_device_key(const DeviceKeyStore& store, std::span<const std::uint8_t> secret,
                             std::optional<std::uint16_t> port);

// The 32-byte secret, or none; "the device key has {} bytes, expected 32" for another length.
// Never creates a key: the listener and outbound runs use this.
Result<std::optional<SecretKey>> device_secret_for_vault(const DeviceKeyStore& store);
// The secret into the vault's entry; the remembered port stays.
Result<void> store_device_secret(const DeviceKeyStore& store, const SecretKey& secret);
// "This device has no sync identity for this vault yet" without an entry; writes nothing when
// the entry already holds the port.
Result<void> remember_listening_port(const DeviceKeyStore& store, std::uint16_t port);
// The stored key pair, or a new one stored first. An error in reading the file is returned as it
// is, so a file that cannot be read never leads to a new key.
Result<StaticKeyPair> get_or_create_static_key(const DeviceKeyStore& store);

// Re-encryption gives a vault a new id and key, which its entry no longer matches: this writes
// the original's secret and port as the copy's entry (sealed under the copy's key, or plain).
// With `in_place` the original's entry becomes the copy's; otherwise the original keeps its own,
// since its file stays. An original without an entry changes nothing.
Result<void> carry_device_key(const std::filesystem::path& file, const vault::Vault& original,
                              const vault::Vault& copy, bool in_place);

}  // namespace tsl::sync
