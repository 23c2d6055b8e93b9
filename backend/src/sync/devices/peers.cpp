// The peer records and the bookkeeping that follows them.
#include "sync/devices/peers.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/hex.h"
#include "base/log.h"
#include "db/changes.h"
#include "sync/devices/device_id.h"
#include "sync_store/codecs.h"

namespace tsl::sync {

namespace {

constexpr std::string_view kLogTarget = "tessaline_lib::sync::identity";

}  // namespace

Result<std::vector<PairedPeer>> list_paired_peers(vault::Vault& vault) {
  auto rows = vault.connection().list_sync_peers();
  if (!rows) return rows.failure();
  std::vector<PairedPeer> peers;
  peers.reserve(rows->size());
  for (const db::PeerRow& row : *rows) {
    auto record = sync_store::open_peer_record(vault, row);
    if (!record) return record.failure();
    // The id is taken from the row, not from the opened record, which is moved into the list
    // beside it.
    peers.push_back(PairedPeer{row.id, std::move(*record)});
  }
  return peers;
}

Result<std::optional<sync_store::PeerRecord>> load_peer(vault::Vault& vault, const PeerId& peer) {
  auto row = vault.connection().get_sync_peer_row(peer);
  if (!row) return row.failure();
  if (!*row) return std::optional<sync_store::PeerRecord>();
  auto record = sync_store::open_peer_record(vault, **row);
  if (!record) return record.failure();
  return std::optional(std::move(*record));
}

Result<void> save_peer(vault::Vault& vault, const PeerId& peer,
                       const sync_store::PeerRecord& record) {
  // The parsed key is thrown away: parsing serves as the check, and the record keeps its text as
  // given.
  if (auto key = parse_device_key_hex(record.static_key); !key) return key.failure();
  auto row = sync_store::seal_peer_record(vault, peer, record);
  if (!row) return row.failure();
  return db::tx_put_sync_peer(vault.connection(), *row);
}

std::string claim_text(const UnprovenClaim& claim) {
  return fmt::format("\"{}\" said it replaces the paired device \"{}\", which stays paired since nothing proved it: "
                     "unpair that device if it is gone",
                     claim.claimant, claim.claimed);
}

Result<StoredPeer> add_paired_peer(vault::Vault& vault, const DeviceIdentity& identity) {
  if (identity.static_key.size() != kKeyBytes) {
    return fail("the paired device's static key has {} bytes, expected {}",
                identity.static_key.size(), kKeyBytes);
  }
  StoredPeer stored;
  // The old record has to be read before save_peer overwrites it under the same id, or its name
  // would be lost. A record that does not open stops the pairing here.
  auto before = load_peer(vault, PeerId{identity.device_id});
  if (!before) return before.failure();
  if (*before) stored.replaced = (*before)->name;
  // A device that names its own id as predecessor replaces nobody else, so that is not treated as
  // a claim.
  if (identity.predecessor && *identity.predecessor != identity.device_id) {
    const PeerId predecessor{*identity.predecessor};
    auto claimed = load_peer(vault, predecessor);
    if (!claimed) return claimed.failure();
    // The claim is reported even when no paired device has that id; the id in hex then stands in
    // for the name.
    stored.claim = UnprovenClaim{identity.name, *claimed ? (*claimed)->name : hex_string(predecessor.bytes)};
    log::warn(kLogTarget, "sync: {}", claim_text(*stored.claim));
  }
  sync_store::PeerRecord record;
  record.name = identity.name;
  // 32 bytes become 64 hex digits, the form that save_peer checks and paired_static_keys reads
  // back.
  record.static_key = hex_string(identity.static_key);
  record.paired_at = now_utc();
  if (auto saved = save_peer(vault, PeerId{identity.device_id}, record); !saved) return saved.failure();
  return stored;
}

Result<void> set_peer_address(vault::Vault& vault, const PeerId& peer,
                              const asio::ip::tcp::endpoint& address) {
  auto record = load_peer(vault, peer);
  if (!record) return record.failure();
  if (!*record) return {};
  (*record)->last_address = address.address().to_string();
  (*record)->last_port = address.port();
  // The record is written whole, so it is loaded first and changed in two fields; the name, key
  // and watermarks go back as they were.
  return save_peer(vault, peer, **record);
}

std::optional<asio::ip::tcp::endpoint> peer_socket_addr(const sync_store::PeerRecord& record) {
  if (!record.last_address || !record.last_port) return std::nullopt;
  std::error_code error;
  // make_address reads a literal IPv4 or IPv6 address and looks up no names, so a host name gives
  // an error and thus no endpoint. The error_code form reports this without throwing.
  const asio::ip::address address = asio::ip::make_address(*record.last_address, error);
  if (error) return std::nullopt;
  return asio::ip::tcp::endpoint(address, *record.last_port);
}

Result<void> trim_tombstones(vault::Vault& vault) {
  // One record that does not open stops the trimming, since its watermark is unknown and
  // tombstones that device still needs could be deleted.
  auto peers = list_paired_peers(vault);
  if (!peers) return peers.failure();
  // Starting at the largest value lets the first peer set the minimum, and leaves no limit when
  // there are no peers. Watermarks 12, 7 and 30 give 7; a newly paired device at 0 brings the
  // limit down to 0 until it acknowledges something.
  std::uint64_t acknowledged = std::numeric_limits<std::uint64_t>::max();
  for (const PairedPeer& peer : *peers) acknowledged = std::min(acknowledged, peer.record.ack_watermark);
  auto pruned = db::tx_prune_tombstones(vault.connection(), acknowledged);
  if (!pruned) return pruned.failure();
  return {};
}

// The base is looked up by note and device together, so each paired device has its own for the
// same note. A missing row is an empty result, while a row that does not open is an error.
Result<std::optional<sync_store::BaseRecord>> load_sync_base(vault::Vault& vault, const ItemId& note,
                                                        const PeerId& peer) {
  auto row = vault.connection().get_sync_base_row(note, peer);
  if (!row) return row.failure();
  if (!*row) return std::optional<sync_store::BaseRecord>();
  auto record = sync_store::open_sync_base(vault, **row);
  if (!record) return record.failure();
  return std::optional(std::move(*record));
}

// Keys come out in the order of the list, so keys[i] belongs to peers[i]. A key that does not
// decode fails the call instead of being skipped, which keeps that match.
Result<std::vector<PublicKey>> paired_static_keys(std::span<const PairedPeer> peers) {
  std::vector<PublicKey> keys;
  keys.reserve(peers.size());
  for (const PairedPeer& peer : peers) {
    auto key = parse_device_key_hex(peer.record.static_key);
    if (!key) return key.failure();
    keys.push_back(*key);
  }
  return keys;
}

// Reads the peers afresh from the vault, then leaves the decoding to the overload above.
Result<std::vector<PublicKey>> paired_static_keys(vault::Vault& vault) {
  auto peers = list_paired_peers(vault);
  if (!peers) return peers.failure();
  return paired_static_keys(*peers);
}

}  // namespace tsl::sync
