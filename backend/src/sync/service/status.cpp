// The sync status and the commands on paired devices.
#include "sync/service/status.h"

#include <asio/ip/tcp.hpp>
#include <optional>
#include <vector>

#include "base/hex.h"
#include "base/unicode.h"
#include "db/changes.h"
#include "json/record.h"
#include "json/writer.h"
#include "state/vault_gate.h"
#include "sync/channel/channel.h"
#include "sync/channel/local_address.h"
#include "sync/devices/device_id.h"
#include "sync/devices/identity.h"
#include "sync/devices/peers.h"
#include "sync/exchange/offers.h"
#include "sync/pairing/pairing_join.h"
#include "sync/pairing/qr_svg.h"
#include "sync/service/app_sync.h"
#include "sync/service/listening.h"
#include "sync_store/records.h"

namespace tsl::sync {

namespace {

using sync_store::PeerStatus;

// The share of the status that needs the vault. A default-constructed one, with no id and no
// peers, is also what the status shows when the vault slot is empty.
struct VaultPart {
  std::optional<std::string> device_id;
  std::vector<PeerStatus> peers;
};

// Reads through the caller's reference, so the caller must keep the "vault" lock for the whole
// call. The result owns its strings and counts and can be used after the lock is gone. One failing
// read fails the whole part; a partial device list is never returned.
Result<VaultPart> read_vault_part(vault::Vault& vault) {
  VaultPart part;
  auto identity = load_identity_record(vault);
  if (!identity) return identity.failure();
  // A vault without an identity record is a normal state: device_id stays empty and the devices
  // are still listed.
  if (*identity) {
    const std::vector<std::uint8_t>& key = (*identity)->public_key;
    // The fixed-size span below requires exactly kKeyBytes elements, and building it from a stored
    // key of another length would be undefined behaviour, so the length is checked first.
    if (key.size() != kKeyBytes) return fail("this vault's stored device key is malformed");
    part.device_id = hex_string(peer_id_of_key(std::span<const std::uint8_t, kKeyBytes>(key.data(), kKeyBytes)).bytes);
  }
  auto peers = list_paired_peers(vault);
  if (!peers) return peers.failure();
  for (const PairedPeer& peer : *peers) {
    // Deletions are counted from this device's own acknowledgement mark, so two devices can show
    // different numbers for the same vault.
    auto pending_deletions = vault.connection().tombstones_since(peer.record.ack_watermark);
    if (!pending_deletions) return pending_deletions.failure();
    auto pending_changes = changed_notes_for(vault, peer.id);
    if (!pending_changes) return pending_changes.failure();
    std::optional<std::string> address;
    // A device without a usable remembered address is still listed, with an empty address; only an
    // outbound run leaves it out.
    if (auto endpoint = peer_socket_addr(peer.record)) address = socket_address_text(*endpoint);
    part.peers.push_back(PeerStatus{hex_string(peer.id.bytes), peer.record.name, peer.record.last_reconciled,
                                    std::move(address), static_cast<std::int64_t>(pending_deletions->size()),
                                    static_cast<std::int64_t>(pending_changes->size())});
  }
  return part;
}

void optional_string(json::Writer& out, const std::optional<std::string>& text) {
  if (text) {
    out.string(*text);
  } else {
    out.null();
  }
}

void optional_activity(json::Writer& out, const std::optional<SyncActivity>& activity) {
  if (activity) {
    write_activity_json(out, *activity);
  } else {
    out.null();
  }
}

}  // namespace

Result<std::string> sync_status(AppState& state) {
  // Port, flag and activities are read one after another before the vault is locked, so the answer
  // is not one atomic snapshot: a run may end between two of these reads.
  const std::optional<std::uint16_t> port = current_listening_port(state);
  bool reconciling = false;
  // A lock failure here only leaves the flag false, whereas a failure to lock the vault further
  // down fails the whole status.
  if (auto flag = lock_named(state.sync_reconciling)) reconciling = **flag;
  SyncSlots& slots = sync_slots(state);
  const std::optional<SyncActivity> activity = slots.activity.current_activity();
  const std::optional<SyncActivity> last_run = slots.activity.last_run();
  std::optional<std::string> local_address;
  std::optional<std::string> qr;
  // Without a listener there is nothing to dial, so address and QR code both stay null. They are
  // extras: when the local address or the drawing cannot be had, the status is still answered. The
  // code holds exactly the address text shown beside it.
  if (port) {
    if (auto address = local_ipv4_address()) {
      local_address = fmt::format("{}:{}", *address, *port);
      if (auto svg = qr_svg(*local_address)) qr = std::move(*svg);
    }
  }
  VaultPart part;
  {
    // The plain slot lock is used instead of lock_open_vault because an empty slot is no error
    // here: the panel can still show the listener and the running sync. The block ends the lock
    // before any JSON is written.
    auto slot = lock_named(state.vault);
    if (!slot) return slot.failure();
    if ((*slot)->has_value()) {
      auto read = read_vault_part(***slot);
      if (!read) return read.failure();
      part = std::move(*read);
    }
  }

  std::string text;
  json::Writer out(text);
  // All keys are written in every case, with null for what is absent, so the reader never has to
  // tell a missing key from an empty value.
  out.begin_object();
  out.key("listeningPort");
  if (port) {
    out.number(std::uint64_t{*port});
  } else {
    out.null();
  }
  out.key("deviceId");
  optional_string(out, part.device_id);
  out.key("peers");
  out.begin_array();
  for (const PeerStatus& peer : part.peers) json::Codec<PeerStatus>::write(out, peer);
  out.end_array();
  out.key("reconciling");
  out.boolean(reconciling);
  out.key("activity");
  optional_activity(out, activity);
  out.key("lastRun");
  optional_activity(out, last_run);
  out.key("localAddress");
  optional_string(out, local_address);
  out.key("addressQrSvg");
  optional_string(out, qr);
  out.end_object();
  return text;
}

// Both texts are parsed before the vault is locked, so malformed input is answered without waiting
// for the lock, and its error comes before the one about a closed database.
Result<void> sync_set_peer_address(AppState& state, std::string_view peer, std::string_view address) {
  auto id = parse_item_id(peer);
  if (!id) return id.failure();
  auto endpoint = parse_join_address(trim_white_space(address));
  if (!endpoint) return endpoint.failure();
  auto slot = lock_open_vault(state, "No database is open, or a sync is running");
  if (!slot) return slot.failure();
  vault::Vault& vault = ***slot;
  const PeerId peer_id{id->bytes};
  auto record = load_peer(vault, peer_id);
  if (!record) return record.failure();
  // The lookup and the write happen under the same lock, so the device cannot be unpaired between
  // them.
  if (!*record) return fail("That device is not paired with this vault");
  return set_peer_address(vault, peer_id, *endpoint);
}

// The removal must come before the trimming, which goes by the devices that remain. With
// acknowledgement marks 5 and 9, the device at 5 holds back the deletions after 5; once it is
// removed, those up to 9 can go too.
Result<void> sync_unpair(AppState& state, std::string_view peer) {
  auto id = parse_item_id(peer);
  if (!id) return id.failure();
  auto slot = lock_open_vault(state, kNoDatabaseOpen);
  if (!slot) return slot.failure();
  vault::Vault& vault = ***slot;
  if (auto removed = db::tx_remove_sync_peer(vault.connection(), PeerId{id->bytes}); !removed) {
    return removed.failure();
  }
  return trim_tombstones(vault);
}

Result<void> sync_forget_all(AppState& state) {
  // The listener is told to stop before the tables are emptied, and a failure to stop it leaves
  // them untouched. With no database open the command still answers an error, but the listener has
  // been stopped by then.
  if (auto stopped = stop_sync_listener(state); !stopped) return stopped;
  auto slot = lock_open_vault(state, kNoDatabaseOpen);
  if (!slot) return slot.failure();
  return db::tx_clear_sync_state((**slot)->connection());
}

}  // namespace tsl::sync
