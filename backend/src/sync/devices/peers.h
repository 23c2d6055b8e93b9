#pragma once
// The paired devices of a vault, one sealed PeerRecord each under its device id: adding one when
// a pairing completes, reading and updating them for an exchange, where to reach them, the keys
// the responder accepts, and trimming the tombstones every peer has acknowledged.
#include <asio/ip/tcp.hpp>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "sync/devices/pairing_records.h"
#include "sync/devices/secret_key.h"
#include "sync_store/records.h"
#include "vault/vault.h"

namespace tsl::sync {

struct PairedPeer {
  PeerId id;
  sync_store::PeerRecord record;
};

// Every paired device, opened, in ascending order of device id; the first record that does not
// open fails the whole list.
Result<std::vector<PairedPeer>> list_paired_peers(vault::Vault& vault);
// None when the device is not paired with the vault.
Result<std::optional<sync_store::PeerRecord>> load_peer(vault::Vault& vault, const PeerId& peer);
// Seals and writes the record whole. A static key other than 64 hex digits (32 bytes) is refused
// here: one such record would make every handshake of the vault fail.
Result<void> save_peer(vault::Vault& vault, const PeerId& peer,
                       const sync_store::PeerRecord& record);
// A device's claim to replace a paired one, left unhonoured: nothing the device holds proves it
// owns the other's key (that key's secret is gone by the time a device names its predecessor),
// and honouring it would let any device with a valid pairing code unpair any other.
struct UnprovenClaim {
  std::string claimant;
  std::string claimed;  // the paired device's name, or its id in hex when none is paired under it
};
// The text that tells the user about it.
std::string claim_text(const UnprovenClaim& claim);

// What storing a paired device changed beside it: the name of the record it replaced (the same
// device paired before) and a claim it made that was not honoured.
struct StoredPeer {
  std::optional<std::string> replaced;
  std::optional<UnprovenClaim> claim;
};

// Stores the device as paired: its name and key, paired now, every watermark 0, no address; a
// device paired before is replaced whole. A predecessor the device names stays paired; the claim
// comes back, and is logged, so that the user can unpair that device if it is gone. A static key
// that is not 32 bytes is refused before anything changes.
Result<StoredPeer> add_paired_peer(vault::Vault& vault, const DeviceIdentity& identity);
// Where the device was reached; an unknown device changes nothing and is no error.
Result<void> set_peer_address(vault::Vault& vault, const PeerId& peer,
                              const asio::ip::tcp::endpoint& address);
// None unless both the address and the port are known and the address is an IP address.
std::optional<asio::ip::tcp::endpoint> peer_socket_addr(const sync_store::PeerRecord& record);
// Deletes every tombstone at or below the smallest acknowledged number among the peers; with no
// peer left, all of them.
Result<void> trim_tombstones(vault::Vault& vault);
// The merge base of a note with one device, or none.
Result<std::optional<sync_store::BaseRecord>> load_sync_base(vault::Vault& vault, const ItemId& note,
                                                        const PeerId& peer);
// The responder's allow list: every paired device's static key in ascending order of device id.
// The first record that does not open or whose key does not decode fails the whole list.
Result<std::vector<PublicKey>> paired_static_keys(vault::Vault& vault);
// The same from a list already read.
Result<std::vector<PublicKey>> paired_static_keys(std::span<const PairedPeer> peers);

}  // namespace tsl::sync
