// Reading and replacing the identity record in its one row.
#include "sync/devices/identity.h"

#include "base/clock.h"
#include "db/changes.h"
#include "sync/devices/device_id.h"
#include "sync_store/codecs.h"

namespace tsl::sync {

Result<std::optional<sync_store::IdentityRecord>> load_identity_record(vault::Vault& vault) {
  auto row = vault.connection().get_sync_identity_row();
  if (!row) return row.failure();
  if (!*row) return std::optional<sync_store::IdentityRecord>();
  // A row that is there but does not open is an error, not an empty result, so callers can tell a
  // new vault from an unreadable record.
  auto record = sync_store::open_identity_record(vault, **row);
  if (!record) return record.failure();
  return std::optional(std::move(*record));
}

Result<void> save_identity_record(vault::Vault& vault, const PublicKey& public_key) {
  // Reading first means a record that cannot be opened ends the call instead of being overwritten.
  auto stored = load_identity_record(vault);
  if (!stored) return stored.failure();
  sync_store::IdentityRecord record;
  record.public_key.assign(public_key.begin(), public_key.end());
  if (*stored) {
    const std::vector<std::uint8_t>& old_key = (*stored)->public_key;
    // Returning here keeps the stored creation time and predecessor. Going on with an unchanged
    // key would make the identity its own predecessor.
    if (old_key == record.public_key) return {};
    if (old_key.size() != kKeyBytes) return fail("stored public key has the wrong length");
    // Just one step back is kept: after keys A, B and C in turn, the record for C names B's device
    // id and A is no longer mentioned.
    record.predecessor = peer_id_of_key(std::span(old_key).first<kKeyBytes>()).bytes;
  }
  record.created = now_utc();
  auto row = sync_store::seal_identity_record(vault, record);
  if (!row) return row.failure();
  return db::tx_put_sync_identity(vault.connection(), *row);
}

Result<DeviceIdentity> own_device_identity(vault::Vault& vault, const PublicKey& public_key,
                                                  std::string name,
                                                  std::optional<std::uint16_t> sync_port) {
  auto stored = load_identity_record(vault);
  if (!stored) return stored.failure();
  DeviceIdentity identity;
  // The id is computed from the key passed in, while the predecessor below comes from the stored
  // record; the two belong together only when that record names the same key.
  identity.device_id = peer_id_of_key(public_key).bytes;
  identity.name = std::move(name);
  identity.static_key.assign(public_key.begin(), public_key.end());
  if (*stored) identity.predecessor = (*stored)->predecessor;
  identity.sync_port = sync_port;
  return identity;
}

}  // namespace tsl::sync
