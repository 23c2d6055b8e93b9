#pragma once
// Switching the listener: the checks before a start, the start that waits for the task's report
// and keeps this vault on the same port next time, and the stop that other commands use too.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::sync {

// On: the port listened on (the running listener's, or a new one's), after making sure this
// device has a key for the open vault. Off: none. A start answers "Open a database before
// turning listening on", "A sync is running — try again when it ends", "the sync listener failed
// to start", or the key file's, the bind's or a lock's text.
asio::awaitable<Result<std::optional<std::uint16_t>>> sync_set_listening(AppState& state, bool on);

// With "vault" held: this device's key for the open vault (created when missing) and the port its
// entry remembers.
Result<std::optional<std::uint16_t>> start_listener_checks(AppState& state);
// Empties "sync-listening" and wakes the listener, which then ends; records the listening
// activity with no port when one was listening.
Result<void> stop_sync_listener(AppState& state);
// The port into the open vault's entry of the device keys file; nothing without an open vault.
Result<void> remember_port_for_open_vault(AppState& state, std::uint16_t port);
// After a join installed the joined vault: it remembers the running listener's port, if any.
Result<void> remember_listener_port_after_join(AppState& state);

}  // namespace tsl::sync
