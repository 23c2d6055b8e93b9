#pragma once
// What the sync panel shows and changes: the status (listening, this device's id, the paired
// devices with what still waits for each, the run in progress and the last one), a paired
// device's address, unpairing one device, and forgetting every trace of sync in the open vault.
// The device keys file is never touched here: this device's key and port for the vault stay.
#include <string>
#include <string_view>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::sync {

// The compact JSON of the status; with no vault open (or a sync holding it) deviceId is null and
// peers empty.
Result<std::string> sync_status(AppState& state);
// `address`, trimmed, is an IP address and a port ("[v6]:port" for IPv6); host names are refused.
Result<void> sync_set_peer_address(AppState& state, std::string_view peer, std::string_view address);
// Removes the device and its merge bases, then the tombstones every remaining device has
// acknowledged (all of them when none remains). An unknown device is no error.
Result<void> sync_unpair(AppState& state, std::string_view peer);
// Stops the listener, then empties the four sync tables of the open vault in one transaction.
Result<void> sync_forget_all(AppState& state);

}  // namespace tsl::sync
