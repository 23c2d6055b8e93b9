#pragma once
// The outbound sync run behind the sync button: this device dials every paired device whose
// address it knows, one after the other, and runs the reconcile exchange with each; a pass that
// moved anything is repeated, three passes at most. The run holds the exchange lock, so it never
// overlaps an inbound run, and takes the open vault on lease only for each exchange.
//
// When both devices start a run at the same moment, each one's listener finds its exchange lock
// taken by its own run. The listener then waits for the lock only for a device of lower id, and
// refuses a device of higher id at once by closing the connection after the handshake. The
// refused run (the device of higher id) gives up its exchange lock, lets its listener serve the
// other device's run, and tries that device once more when that inbound run has ended. So the
// lower device's run always completes and neither side waits for a read deadline. A run takes
// the vault on lease only after the other device answered Ready, so that meanwhile its own
// listener can still read the keys it needs for that channel.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <string>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "state/app_state.h"
#include "sync/devices/secret_key.h"
#include "sync/exchange/activity.h"
#include "vault/vault.h"

namespace tsl::sync {

inline constexpr int kMaxPasses = 3;

struct ReconcileTarget {
  std::string name;
  asio::ip::tcp::endpoint address;
  PeerId peer;
  PublicKey static_key{};
};

// The paired devices with a remembered address, in ascending order of device id; one whose key
// does not decode fails the list.
Result<std::vector<ReconcileTarget>> peers_to_reconcile(vault::Vault& vault);

// The whole run: one result per device in order of first appearance, or the text that ended the
// run (a refused lease, a list that could not be read). Records the started, progress and
// finished activities. Run it on a strand: its sockets and timers belong to one task.
asio::awaitable<Result<std::vector<PeerSyncResult>>> sync_reconcile(AppState& state);

}  // namespace tsl::sync
