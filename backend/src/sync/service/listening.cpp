// The listener switch and the port a vault keeps.
#include "sync/service/listening.h"

#include <chrono>
#include <memory>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "sync/devices/device_key_store.h"
#include "sync/service/app_sync.h"
#include "sync/service/listener.h"

namespace tsl::sync {

namespace {

using namespace std::chrono_literals;

// Looking every 20 ms for 2 s makes about 100 looks at most.
constexpr auto kOldTaskWait = 2s;
constexpr auto kOldTaskPoll = 20ms;
// A named token: GCC 12 destroys a temporary of a co_await expression twice.
constexpr auto kAsTuple = asio::experimental::as_tuple(asio::use_awaitable);

// Returns without a word when the time runs out, since the old task may still be waiting for a
// long exchange. The caller then starts the new listener beside it.
asio::awaitable<void> wait_for_end(const std::shared_ptr<ListenerTask>& task) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  const auto give_up = std::chrono::steady_clock::now() + kOldTaskWait;
  while (!task->ended && std::chrono::steady_clock::now() < give_up) {
    timer.expires_after(kOldTaskPoll);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

asio::awaitable<Result<std::optional<std::uint16_t>>> start_listening(AppState& state) {
  SyncSlots& slots = sync_slots(state);
  // Switching on twice starts no second listener: the port in use is reported again and returned.
  if (const auto running = current_listening_port(state)) {
    slots.activity.record(activity::Listening{running});
    co_return running;
  }
  // Checked before the old task is taken from its slot, so a refusal leaves that slot as it was.
  auto remembered = start_listener_checks(state);
  if (!remembered) co_return remembered.failure();
  std::shared_ptr<ListenerTask> old;
  {
    auto held = lock_named(state.sync_listener_task);
    if (!held) co_return held.failure();
    // The old task is moved out and the slot's lock dropped at the end of this block, so the lock
    // is not held across the wait below.
    old = std::static_pointer_cast<ListenerTask>(std::exchange(**held, nullptr));
  }
  // A listener that was just stopped may still have the remembered port bound. Waiting for its end
  // gives the new one a chance at the same port; otherwise the system chooses another.
  if (old) co_await wait_for_end(old);

  const auto executor = co_await asio::this_coro::executor;
  auto ready = std::make_shared<ListenerReady>(executor, 1);
  auto task = std::make_shared<ListenerTask>();
  // The listener spawns its connection tasks on this same strand, and they share their bookkeeping
  // without a mutex, so it must not run on the bare executor.
  asio::co_spawn(asio::make_strand(executor), run_listener(state, *remembered, ready, task), asio::detached);
  {
    auto held = lock_named(state.sync_listener_task);
    if (!held) co_return held.failure();
    **held = task;
  }
  // The one-slot channel keeps a report sent before this receive begins. A task that ends without
  // reporting closes the channel, which arrives here as `closed`; a failed bind arrives as a text
  // with port 0.
  auto [closed, port, error] = co_await ready->async_receive(kAsTuple);
  if (closed) co_return fail("the sync listener failed to start");
  if (!error.empty()) co_return fail(std::move(error));
  if (auto remembered_port = remember_port_for_open_vault(state, port); !remembered_port) {
    co_return remembered_port.failure();
  }
  slots.activity.record(activity::Listening{port});
  co_return std::optional<std::uint16_t>(port);
}

}  // namespace

asio::awaitable<Result<std::optional<std::uint16_t>>> sync_set_listening(AppState& state, bool on) {
  if (on) co_return co_await start_listening(state);
  if (auto stopped = stop_sync_listener(state); !stopped) co_return stopped.failure();
  co_return std::optional<std::uint16_t>();
}

// Gives the port the vault's device key entry remembers, or none, in which case the system chooses
// one. An empty vault slot has two meanings, told apart by the reconciling flag: a run has the
// vault on lease, or no database is open.
Result<std::optional<std::uint16_t>> start_listener_checks(AppState& state) {
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  if (!(*slot)->has_value()) {
    if (auto syncing = lock_named(state.sync_reconciling); syncing && **syncing) {
      return fail("A sync is running \u2014 try again when it ends");
    }
    return fail("Open a database before turning listening on");
  }
  const DeviceKeyStore store{device_keys_file(state.config_path), ***slot};
  // The listener answers handshakes with this key and refuses connections while there is none, so
  // it is created here before the first start.
  if (auto key = get_or_create_static_key(store); !key) return key.failure();
  auto entry = load_device_key(store);
  if (!entry) return entry.failure();
  if (!*entry) return std::optional<std::uint16_t>();
  return (*entry)->port;
}

// Returns without waiting for the task to end: handshakes are cut off, exchanges under way finish,
// and the next start waits for the rest.
Result<void> stop_sync_listener(AppState& state) {
  std::optional<std::uint16_t> port;
  {
    auto listening = lock_named(state.sync_listening);
    if (!listening) return listening.failure();
    // Cleared before the notification, because a woken listener looks at this slot to decide
    // whether to stop. Woken first, it could find its port still there and go on to its next turn.
    port = std::exchange(**listening, std::nullopt);
  }
  SyncSlots& slots = sync_slots(state);
  slots.listener_wakeup.notify_all();
  // Stopping when nothing listens records no activity.
  if (port) slots.activity.record(activity::Listening{std::nullopt});
  return {};
}

Result<void> remember_port_for_open_vault(AppState& state, std::uint16_t port) {
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  // With no vault in the slot nothing is stored and the call still succeeds, so a start is not
  // failed by a vault that went away meanwhile.
  if (!(*slot)->has_value()) return {};
  return remember_listening_port(DeviceKeyStore{device_keys_file(state.config_path), ***slot}, port);
}

// The listener may have been started under another vault, whose entry has the port; this writes it
// to the vault that is open now.
Result<void> remember_listener_port_after_join(AppState& state) {
  const auto port = current_listening_port(state);
  if (!port) return {};
  return remember_port_for_open_vault(state, *port);
}

}  // namespace tsl::sync
