#pragma once
// The vault a join produces: the holder's header taken into this device's empty vault in place,
// or into a new file beside a vault that has notes, and the joined vault's registration (this
// device's key and identity, the holder as a paired device).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include <asio/ip/tcp.hpp>

#include "base/result.h"
#include "sync/devices/pairing_records.h"
#include "sync/devices/secret_key.h"
#include "vault/vault.h"

namespace tsl::sync {

inline constexpr std::string_view kJoinPassphraseRefused = "That passphrase does not open the vault you are joining";

// What a join registers in the vault it produces.
struct JoinedHolder {
  const std::filesystem::path& device_keys_file;
  const StaticKeyPair& keys;  // this device's, already used in the exchange
  const DeviceIdentity& holder;
  const asio::ip::tcp::endpoint& address;  // where the joiner reached the holder
};

// "{stem}-synced.{ext}" beside `previous`, else "{stem}-synced-2.{ext}" up to 999, else the
// wall clock's nanoseconds in place of the number. A stem or extension that is missing or not
// UTF-8 becomes "tessaline" or "vault".
std::filesystem::path joined_vault_path(const std::filesystem::path& previous,
                                        const std::function<std::uint64_t()>& wall_nanos);

// This device's key entry and identity record in the joined vault, the holder as a paired
// device, and the holder's address when it announced a sync port.
Result<void> finish_join_registration(vault::Vault& vault, const JoinedHolder& joined);
// The holder's header in the open, empty vault, then the registration.
Result<void> adopt_joined_header(vault::Vault& vault, const HeaderClone& clone, const JoinedHolder& joined);
// This device's passphrase for a joined encrypted vault. `other_than_holders` when the user chose
// to keep one that does not open the holder's key check.
struct JoinPassphrase {
  std::string_view text;
  bool other_than_holders = false;
};

// Creates the vault at `target` (or opens the plain vault already there), takes the holder's
// header, opens it again with the passphrase when there is one, and registers. A copy keyed with
// another passphrase than the holder's keeps a key check of its own in place of the holder's. A
// file this made is removed again when a step fails.
Result<vault::Vault> create_joined_vault_file(const std::filesystem::path& target, const HeaderClone& clone,
                                              std::optional<JoinPassphrase> passphrase,
                                              const JoinedHolder& joined);

}  // namespace tsl::sync
