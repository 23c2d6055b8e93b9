#pragma once
// Sync's own part of the application state, beside the named slots AppState holds for it: the
// activities of the runs, the exchange lock, the listener's stop notification, the count of
// finished inbound runs that a refused outbound run waits on, and the waits of a connection,
// which tests shorten.
#include <asio/ip/address.hpp>
#include <atomic>
#include <cstdint>

#include "state/app_state.h"
#include "sync/channel/deadlines.h"
#include "sync/service/exchange_lock.h"
#include "sync/service/sync_state.h"

namespace tsl::sync {

struct SyncSlots : FeatureState {
  SyncState activity;
  ExchangeLock exchange;
  StopNotification listener_wakeup;
  // Inbound runs that took the exchange lock, and those that gave it back.
  std::atomic<std::uint64_t> inbound_runs_started{0};
  std::atomic<std::uint64_t> inbound_runs_finished{0};
  // Set before the first run and never while one runs; tests shorten the waits and listen on
  // 127.0.0.1 alone.
  Deadlines deadlines;
  asio::ip::address listen_address = asio::ip::address_v4::any();
};

SyncSlots& sync_slots(AppState& state);

// Start-up: every activity goes to the page as the event "sync://activity" through the state's
// event sink, the vault file commands stop the listener before the open vault changes, and a join
// learns the listening port and has the joined vault remember it.
void install_run_hooks(AppState& state);

// The port held under "sync-listening"; none when no listener runs or the lock is marked failed.
std::optional<std::uint16_t> current_listening_port(AppState& state);

}  // namespace tsl::sync
