#pragma once
// The listener task: it binds a port (the remembered one when it is free), publishes it under
// "sync-listening", and serves the paired devices' runs as the responder, each connection on a
// task of its own, until "sync-listening" no longer holds its port; then it ends the connections
// still in their handshake and waits for the exchanges. Each connection: the handshake and
// Begin, both within the handshake deadline and with a place among the few connections allowed
// in that stage; only then the exchange lock (see outbound.h for when it refuses instead of
// waiting), the vault on lease, Ready, the exchange under its deadline, and where the device can
// be dialled. A connection that proves nothing costs one message 2 and a log line, at most a few
// of which are written per minute.
#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "state/app_state.h"
#include "sync/channel/link_errors.h"

namespace tsl::sync {

// The start report: the bound port, or (with a non-empty text) why the task could not start.
// Closed without a value when the task ended before it got that far.
using ListenerReady = asio::experimental::concurrent_channel<void(asio::error_code, std::uint16_t, std::string)>;

// What "sync-listener" holds: the task, only to learn whether it has ended.
struct ListenerTask : FeatureState {
  std::atomic<bool> ended{false};
};

// The remembered port when it is set, not 0 and free; else one the system chooses.
Result<asio::ip::tcp::acceptor, LinkError> bind_sync_listener(const asio::any_io_executor& executor,
                                                               const asio::ip::address& address,
                                                               std::optional<std::uint16_t> remembered);

// The task body; run it on a strand. Sends exactly one start report unless it ends before.
asio::awaitable<void> run_listener(AppState& state, std::optional<std::uint16_t> remembered,
                                   std::shared_ptr<ListenerReady> ready, std::shared_ptr<ListenerTask> task);

}  // namespace tsl::sync
