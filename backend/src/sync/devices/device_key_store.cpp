// Looking up, writing and creating a vault's entry of the device keys file.
#include "sync/devices/device_key_store.h"

#include <utility>

#include "base/ids.h"
#include "crypto/crypto.h"
#include "sync_store/device_keys.h"
#include "sync_store/records.h"

namespace tsl::sync {

namespace {

// A vault whose key is not at hand can neither find nor write its sealed entry; writing a plain
// one instead would leave its secret in the clear under an entry it never finds again.
constexpr std::string_view kLocked = "this record is encrypted and the vault is locked";

// The contents of the vault's own entry.
Result<DeviceKey> contents_of(const vault::Vault& vault, const sync_store::Entry& entry) {
  // A plain entry needs no key. Its secret is copied into a buffer of its own, and its length is
  // not checked here: device_secret_for_vault does that before the bytes become a SecretKey.
  if (const auto* plain = std::get_if<sync_store::PlainEntry>(&entry)) {
    return DeviceKey{SecureBytes(plain->secret.view()), plain->port};
  }
  const auto& sealed = std::get<sync_store::SealedEntry>(entry);
  const crypto::SealingKeys keys = vault.sealing_keys();
  // Without a key at hand the sealed entry cannot be opened, so this stops before the pointer is
  // dereferenced below.
  if (keys.key == nullptr) return fail("the device key would not open");
  auto opened = crypto::open_item(sealed.sealed, sealed.nonce, *keys.key, keys.vault_id.bytes,
                                 crypto::kDeviceKeyEntryId, std::nullopt,
                                 crypto::SealDomain::DeviceKeyEntry);
  // The cause of a failed opening is dropped, so the caller gets the same message as for a missing
  // key. Contents that open but do not parse get a message of their own.
  if (!opened) return fail("the device key would not open");
  auto contents = sync_store::device_entry_contents_from_json(opened->view());
  if (!contents) return fail("the device key entry is unreadable ({})", contents.error());
  return DeviceKey{std::move(contents->secret), contents->port};
}

// The vault's entry for these contents: sealed under its key, or plain under its id.
Result<sync_store::Entry> entry_for(const vault::Vault& vault, std::span<const std::uint8_t> secret,
                               std::optional<std::uint16_t> port) {
  // The kind of entry follows the vault as it is now, not the entry it may replace.
  if (!vault.encrypted()) {
    return sync_store::Entry(
        sync_store::PlainEntry{item_id_hex(vault.vault_id()), SecureBytes(secret), port});
  }
  const SecureBytes contents =
      sync_store::encode_device_entry_contents(sync_store::Contents{SecureBytes(secret), port});
  auto sealed = vault::seal_device_entry(vault, contents.view());
  // Two layers are checked in turn: a failed result is an error in sealing, while a successful one
  // holding nothing means the vault is locked.
  if (!sealed) return sealed.failure();
  if (!*sealed) return fail(std::string(kLocked));
  return sync_store::Entry(sync_store::SealedEntry{
      std::vector<std::uint8_t>((*sealed)->nonce.begin(), (*sealed)->nonce.end()),
      std::move((*sealed)->ciphertext)});
}

// Puts the entry at `index`, or at the end without one, and writes the file with v 1.
Result<void> write_entry(const std::filesystem::path& file, sync_store::Entries entries,
                         std::optional<std::size_t> index, sync_store::Entry entry) {
  entries.v = 1;
  // The index must come from this same list, since it is used without a bounds check. Replacing in
  // place leaves the other vaults' entries and their order as they were.
  if (index) {
    entries.entries[*index] = std::move(entry);
  } else {
    entries.entries.push_back(std::move(entry));
  }
  return sync_store::write_device_keys_file(file, entries);
}

// save_device_key while the caller holds the file's lock.
Result<void> save_held(const DeviceKeyStore& store, std::span<const std::uint8_t> secret,
                       std::optional<std::uint16_t> port) {
  // The list is read afresh for each save, so the entries of other vaults are written back as the
  // file holds them now.
  auto entries = sync_store::read_device_keys_file(store.file);
  if (!entries) return entries.failure();
  // The new entry is complete before anything is written, so a locked vault or a failed sealing
  // leaves the file untouched.
  auto entry = entry_for(store.vault, secret, port);
  if (!entry) return entry.failure();
  // The search has to be finished before the next line moves the list away.
  const auto index = sync_store::find_device_key_entry(store.vault, *entries);
  return write_entry(store.file, std::move(*entries), index, std::move(*entry));
}

}  // namespace

// Takes no lock itself: store_device_secret, remember_listening_port and get_or_create_static_key
// reach it while they already hold the file's lock.
Result<std::optional<DeviceKey>> load_device_key(const DeviceKeyStore& store) {
  auto entries = sync_store::read_device_keys_file(store.file);
  if (!entries) return entries.failure();
  const auto index = sync_store::find_device_key_entry(store.vault, *entries);
  if (!index) return std::optional<DeviceKey>();
  auto key = contents_of(store.vault, entries->entries[*index]);
  if (!key) return key.failure();
  return std::optional(std::move(*key));
}

Result<void> save_device_key(const DeviceKeyStore& store, std::span<const std::uint8_t> secret,
                             std::optional<std::uint16_t> port) {
  // The guard lives until the function returns, so it covers both the read and the write in
  // save_held.
  const auto held = sync_store::lock_device_keys_file();
  return save_held(store, secret, port);
}

Result<std::optional<SecretKey>> device_secret_for_vault(const DeviceKeyStore& store) {
  auto key = load_device_key(store);
  if (!key) return key.failure();
  if (!*key) return std::optional<SecretKey>();
  const SecureBytes& secret = (*key)->secret;
  if (secret.size() != kKeyBytes) {
    return fail("the device key has {} bytes, expected {}", secret.size(), kKeyBytes);
  }
  // first<kKeyBytes>() requires at least that many bytes, which the check above guarantees.
  return std::optional(SecretKey(secret.view().first<kKeyBytes>()));
}

Result<void> store_device_secret(const DeviceKeyStore& store, const SecretKey& secret) {
  const auto held = sync_store::lock_device_keys_file();
  // Loading under the same lock as the write keeps another writer in this process from changing
  // the port between the two. An entry that does not open ends the call here, with nothing
  // replaced.
  auto stored = load_device_key(store);
  if (!stored) return stored.failure();
  const std::optional<std::uint16_t> port = *stored ? (*stored)->port : std::nullopt;
  return save_held(store, secret.view(), port);
}

Result<void> remember_listening_port(const DeviceKeyStore& store, std::uint16_t port) {
  const auto held = sync_store::lock_device_keys_file();
  auto stored = load_device_key(store);
  if (!stored) return stored.failure();
  if (!*stored) return fail("This device has no sync identity for this vault yet");
  // An entry without a port compares unequal to any number, so the first port is always written.
  // With 4000 stored, 4000 returns here and 4001 goes on to the save.
  if ((*stored)->port == port) return {};
  return save_held(store, (*stored)->secret.view(), port);
}

Result<StaticKeyPair> get_or_create_static_key(const DeviceKeyStore& store) {
  // The lock is taken before the lookup, not just before the write. Otherwise two callers could
  // both find no entry and each generate a key, and the later save would replace the key the first
  // caller already uses.
  const auto held = sync_store::lock_device_keys_file();
  auto stored = device_secret_for_vault(store);
  if (!stored) return stored.failure();
  if (*stored) {
    // The public key is derived before the secret is moved: a braced list is evaluated left to
    // right, so deriving it inside the braces would read a moved-from secret.
    const PublicKey public_key = (*stored)->public_key();
    return StaticKeyPair{std::move(**stored), public_key};
  }
  auto secret = SecretKey::generate();
  if (!secret) return secret.failure();
  // The pair is handed out only after the save succeeds, so no caller goes on with a key the file
  // does not hold. A new entry starts without a port.
  if (auto saved = save_held(store, secret->view(), std::nullopt); !saved) return saved.failure();
  const PublicKey public_key = secret->public_key();
  return StaticKeyPair{std::move(*secret), public_key};
}

Result<void> carry_device_key(const std::filesystem::path& file, const vault::Vault& original,
                              const vault::Vault& copy, bool in_place) {
  const auto held = sync_store::lock_device_keys_file();
  auto entries = sync_store::read_device_keys_file(file);
  if (!entries) return entries.failure();
  const auto from = sync_store::find_device_key_entry(original, *entries);
  if (!from) return {};
  auto key = contents_of(original, entries->entries[*from]);
  if (!key) return key.failure();
  auto entry = entry_for(copy, key->secret.view(), key->port);
  if (!entry) return entry.failure();
  // In place, the new entry takes the original's slot: [A, B] becomes [A2, B]. Otherwise an entry
  // the copy already has is replaced, and without one the new entry goes to the end: [A, B, A2].
  const auto index = in_place ? from : sync_store::find_device_key_entry(copy, *entries);
  return write_entry(file, std::move(*entries), index, std::move(*entry));
}

}  // namespace tsl::sync
