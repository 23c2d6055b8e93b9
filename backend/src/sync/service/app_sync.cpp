// Sync's state inside AppState, and its activities on their way to the page.
#include "sync/service/app_sync.h"

#include "state/event_sink.h"
#include "sync/service/listening.h"

namespace tsl::sync {

// Reaches sync's slots inside AppState and connects its hooks, so that activities leave as events
// for the page.
SyncSlots& sync_slots(AppState& state) { return state.sync_runs.get<SyncSlots>(); }

void install_run_hooks(AppState& state) {
  // The sink keeps a reference to the state, which must therefore stay at its address.
  sync_slots(state).activity.set_sink([&state](const SyncActivity& activity) {
    emit_event(state, "sync://activity", activity_json(activity));
  });
  state.hooks.stop_sync_listener = stop_sync_listener;
  state.sync_listener.listening_port = current_listening_port;
  state.sync_listener.remember_port_after_join = remember_listener_port_after_join;
}

std::optional<std::uint16_t> current_listening_port(AppState& state) {
  // The lock is held until the port has been copied out.
  auto listening = lock_named(state.sync_listening);
  if (!listening) return std::nullopt;
  return **listening;
}

}  // namespace tsl::sync
