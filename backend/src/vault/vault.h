#pragma once
// The open vault: its header, its connection and, when unlocked, its key. Creating, opening and
// adopting a header happen here, with the few operations that need the key rather than a record.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "base/secure.h"
#include "crypto/crypto.h"
#include "crypto/kdf_params.h"
#include "db/connection.h"
#include "db/rows.h"
#include "vault/sibling_orders.h"

namespace tsl::json {
class Record;
}

namespace tsl::vault {

inline constexpr std::int64_t kFormatVersion = 1;

// The header row as read, or as another device hands it over when this one joins its vault.
struct VaultHeader {
  std::int64_t format_version = kFormatVersion;
  VaultId vault_id;
  std::vector<std::uint8_t> addressing_key;
  bool encrypted = false;
  std::optional<std::array<std::uint8_t, crypto::kSaltBytes>> kdf_salt;
  std::optional<crypto::KdfParams> kdf_params;

  bool operator==(const VaultHeader&) const = default;
};

// Proof that a passphrase opens a vault, without any of its items: a fixed label sealed under
// the vault key.
struct KeyCheckWire {
  std::vector<std::uint8_t> nonce;
  std::vector<std::uint8_t> bytes;

  bool operator==(const KeyCheckWire&) const = default;
};
const json::Record& json_record(const KeyCheckWire*);

class Vault {
 public:
  Vault(Vault&&) noexcept = default;
  Vault& operator=(Vault&&) noexcept = default;

  const VaultHeader& header() const { return header_; }
  const VaultId& vault_id() const { return header_.vault_id; }
  bool encrypted() const { return header_.encrypted; }
  bool has_key() const { return key_.has_value(); }
  // What sealing and opening need: the key (none when plain or locked) and the vault id.
  crypto::SealingKeys sealing_keys() const { return {key_ ? &*key_ : nullptr, header_.vault_id}; }
  // The vault's connection, which is also its store.
  db::Connection& connection() { return connection_; }
  // Where each note stands among its siblings, for placing new ones.
  SiblingOrders& sibling_orders() { return sibling_orders_; }
  // Notes whose title or text a sync run replaced since the page last read them: a save the page
  // sends of one was typed over a version it has not seen, so it is held back until that read.
  std::set<ItemId>& unread_sync_writes() { return unread_sync_writes_; }
  // The paired device whose version a sync run wrote last into each note since the vault opened:
  // a conflict the page finds later, with text typed here, is labelled with that device.
  std::map<ItemId, PeerId>& sync_writers() { return sync_writers_; }

 private:
  Vault(VaultHeader header, db::Connection connection, std::optional<crypto::VaultKey> key)
      : header_(std::move(header)), connection_(std::move(connection)), key_(std::move(key)) {}

  friend Result<Vault> create_vault(const std::filesystem::path&, std::optional<std::string_view>,
                                    std::optional<std::string_view>, std::optional<ByteView>);
  friend Result<Vault> open_vault(const std::filesystem::path&, std::optional<std::string_view>);
  friend Result<void> adopt_vault_header(Vault&, const VaultHeader&, const std::optional<KeyCheckWire>&);

  VaultHeader header_;
  db::Connection connection_;
  std::optional<crypto::VaultKey> key_;  // VaultKey wipes itself when dropped
  SiblingOrders sibling_orders_;
  std::set<ItemId> unread_sync_writes_;
  std::map<ItemId, PeerId> sync_writers_;
};

// A new vault file (or an empty one): sealed and unlocked with a passphrase (an empty one counts),
// plain without. The tier names the key-derivation costs. A re-encrypted copy passes its
// original's addressing key, so that blob ids (hashes under that key) stay valid; otherwise a
// fresh one is drawn.
Result<Vault> create_vault(const std::filesystem::path& path, std::optional<std::string_view> passphrase,
                           std::optional<std::string_view> tier,
                           std::optional<ByteView> addressing_key = std::nullopt);
// "ENCRYPTED" when a sealed vault needs a passphrase or was given a wrong one.
Result<Vault> open_vault(const std::filesystem::path& path, std::optional<std::string_view> passphrase);

// None when there is no readable header row.
Result<std::optional<VaultHeader>> read_vault_header(db::Connection& connection);
// Accepts the key when it opens the vault's first sealed item; "ENCRYPTED" otherwise.
Result<void> check_passphrase(db::Connection& connection, const VaultHeader& header, const crypto::VaultKey& key);

// None when the handle holds no key.
Result<std::optional<KeyCheckWire>> make_key_check(const Vault& vault);
// Replaces the stored key check with one under this handle's key (nothing without a key): a
// joined copy keyed with another passphrase than its holder's must refuse every other one too.
Result<void> store_own_key_check(Vault& vault);
// Whether the passphrase opens another device's vault whose header and key check these are.
Result<bool> verify_key_check(const VaultHeader& other, std::string_view passphrase,
                              const KeyCheckWire& check);

// Metadata in its domain and the body in its own, under the item id; plain when unkeyed.
Result<db::ItemRow> seal_item_row(const Vault& vault, const ItemId& id, ItemKind kind,
                                  ByteView meta, std::optional<ByteView> body);
Result<std::optional<SecureBytes>> load_item_body(Vault& vault, const ItemId& id);
Result<std::optional<std::string>> load_note_body(Vault& vault, const ItemId& id);

// A device key entry sealed for this vault; none when the handle holds no key.
Result<std::optional<crypto::SealedPayload>> seal_device_entry(const Vault& vault, ByteView bytes);
Result<db::ViewStateRow> seal_view_state(const Vault& vault, const ItemId& note, ByteView bytes);

Result<bool> vault_is_empty(Vault& vault);
// Takes over another device's vault identity while this vault holds no items. A sealed header
// leaves the handle locked until the vault is opened again with its passphrase.
Result<void> adopt_vault_header(Vault& vault, const VaultHeader& other,
                                const std::optional<KeyCheckWire>& key_check);
// Every item re-sealed for the target under the same id and kind, in one transaction.
Result<std::size_t> copy_items_into(Vault& source, Vault& target);

}  // namespace tsl::vault
