// The listener's loop and one inbound exchange.
#include "sync/service/listener.h"


#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/clock.h"
#include "base/log.h"
#include "state/vault_gate.h"
#include "sync/channel/channel.h"
#include "sync/channel/handshake_stage.h"
#include "sync/channel/quiet_log.h"
#include "sync/devices/device_id.h"
#include "sync/devices/device_key_store.h"
#include "sync/devices/peers.h"
#include "sync/exchange/exchange.h"
#include "sync/exchange/lease.h"
#include "sync/service/app_sync.h"
#include "sync/wire/wire.h"

namespace tsl::sync {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLogTarget = "tessaline_lib::sync::app";
// The longest a stop goes unnoticed while no device connects.
constexpr auto kTurn = 200ms;
// Connections in the handshake stage: in all, and from one address.
constexpr std::size_t kHandshakeStage = 32;
constexpr std::size_t kHandshakeStagePerAddress = 8;
// The room of connections from addresses paired devices were reached at: a few devices, each with
// a run or two under way, and a stranger sharing one of their addresses still bounded.
constexpr std::size_t kKnownStage = 8;
constexpr std::size_t kKnownStagePerAddress = 4;
// The addresses of proven connections this listener remembers besides the paired devices' own.
constexpr std::size_t kProvenAddresses = 64;
constexpr std::string_view kEndedForRoom = "ended to make room for a newer connection";
// Lines about connections that did not prove themselves: at most this many per interval and
// address, for the first few addresses of an interval; the rest share as many again.
constexpr std::size_t kUnprovenLines = 10;
constexpr auto kUnprovenInterval = std::chrono::seconds(60);
constexpr std::size_t kUnprovenSources = 8;
// How often a stopping listener looks whether its last connection has ended, and a proven
// connection whether another device's run has given the exchange lock back.
constexpr auto kServedPoll = 20ms;

// Sends the start report once; closing an unsent one tells the command the task ended first.
class StartReport {
 public:
  explicit StartReport(std::shared_ptr<ListenerReady> channel) : channel_(std::move(channel)) {}
  ~StartReport() {
    if (channel_) channel_->close();
  }
  void port(std::uint16_t port) { send(port, {}); }
  void error(std::string text) { send(0, std::move(text)); }

 private:
  void send(std::uint16_t port, std::string text) {
    if (channel_) channel_->try_send(asio::error_code{}, port, std::move(text));
    channel_.reset();
  }
  std::shared_ptr<ListenerReady> channel_;
};

struct EndMark {
  std::shared_ptr<ListenerTask> task;
  ~EndMark() { task->ended = true; }
};

bool still_ours(AppState& state, std::uint16_t port) {
  auto listening = lock_named(state.sync_listening);
  return listening && **listening == port;
}

struct InboundKeys {
  VaultId vault;
  SecretKey secret;
  std::vector<PublicKey> paired;
  std::vector<asio::ip::address> reached;  // where the paired devices were reached
};

std::vector<asio::ip::address> reached_addresses(std::span<const PairedPeer> peers) {
  std::vector<asio::ip::address> reached;
  for (const PairedPeer& peer : peers) {
    if (auto address = peer_socket_addr(peer.record)) reached.push_back(address->address());
  }
  return reached;
}

Result<InboundKeys> read_inbound_keys(AppState& state) {
  auto slot = lock_open_vault(state, kNoDatabaseOpen);
  if (!slot) return slot.failure();
  vault::Vault& vault = ***slot;
  auto secret = device_secret_for_vault(DeviceKeyStore{device_keys_file(state.config_path), vault});
  if (!secret) return secret.failure();
  if (!*secret) return fail("This device has no sync identity yet");
  auto peers = list_paired_peers(vault);
  if (!peers) return peers.failure();
  auto paired = paired_static_keys(*peers);
  if (!paired) return paired.failure();
  return InboundKeys{vault.vault_id(), std::move(**secret), std::move(*paired), reached_addresses(*peers)};
}

// The exchange lock for one inbound run, counted for a refused outbound run that waits on it.
class InboundTurn {
 public:
  InboundTurn(SyncSlots& slots, ExchangeLock::Guard guard) : slots_(slots), guard_(std::move(guard)) {
    ++slots_.inbound_runs_started;
  }
  InboundTurn(const InboundTurn&) = delete;
  InboundTurn& operator=(const InboundTurn&) = delete;
  ~InboundTurn() {
    guard_.release();
    ++slots_.inbound_runs_finished;
  }

 private:
  SyncSlots& slots_;
  ExchangeLock::Guard guard_;
};

// What the listener's connections share on its strand: the handshake stage, the connections
// still served (the listener ends after them), the addresses connections proved from, and the
// proven connections waiting for the exchange lock, in the order they came.
struct Connections {
  HandshakeStage stage{HandshakeStage::Room{kHandshakeStage, kHandshakeStagePerAddress},
                       HandshakeStage::Room{kKnownStage, kKnownStagePerAddress}};
  std::size_t served = 0;
  std::shared_ptr<const InboundKeys> keys;  // as the vault last gave them
  std::deque<asio::ip::address> proven;     // newest last
  std::deque<std::pair<std::uint64_t, PeerId>> waiting;  // first in line first
  std::uint64_t next_turn = 0;
  std::optional<PeerId> last_run;  // the device whose run took the exchange lock last
};

bool known_address(const Connections& connections, const InboundKeys& keys, const asio::ip::address& from) {
  return std::ranges::find(keys.reached, from) != keys.reached.end() ||
         std::ranges::find(connections.proven, from) != connections.proven.end();
}

void remember_proven(Connections& connections, const asio::ip::address& from) {
  if (std::ranges::find(connections.proven, from) != connections.proven.end()) return;
  connections.proven.push_back(from);
  if (connections.proven.size() > kProvenAddresses) connections.proven.pop_front();
}

// A proven connection's place in the line for the exchange lock, left when it goes. The first in
// line goes next, passed over while it is the device that ran last and another device waits.
class InLine {
 public:
  InLine(Connections& connections, const PeerId& peer) : connections_(connections), turn_(connections.next_turn++) {
    connections_.waiting.emplace_back(turn_, peer);
  }
  InLine(const InLine&) = delete;
  InLine& operator=(const InLine&) = delete;
  ~InLine() {
    std::erase_if(connections_.waiting, [&](const auto& waiting) { return waiting.first == turn_; });
  }
  bool first() const {
    const auto& waiting = connections_.waiting;
    const auto other = std::ranges::find_if(
        waiting, [&](const auto& w) { return !connections_.last_run || !(w.second == *connections_.last_run); });
    return (other != waiting.end() ? other->first : waiting.front().first) == turn_;
  }

 private:
  Connections& connections_;
  std::uint64_t turn_;
};

bool reconciling(AppState& state) {
  auto flag = lock_named(state.sync_reconciling);
  return flag && **flag;
}

// The keys as the vault gives them; while a run has the vault on lease, as it last gave them
// (pairing and unpairing, the only changes to them, need the vault too), so that a device's
// handshake does not fail because another device's run is under way.
Result<std::shared_ptr<const InboundKeys>> inbound_keys(AppState& state, Connections& connections) {
  auto keys = read_inbound_keys(state);
  if (keys) {
    connections.keys = std::make_shared<const InboundKeys>(std::move(*keys));
    return connections.keys;
  }
  if (connections.keys && reconciling(state)) return connections.keys;
  return keys.failure();
}

// How an inbound connection ended: none on success; the text, and whether the connection had
// proved to be a paired device's run by then (else its line is one of the quiet log's).
struct Ending {
  std::string text;
  bool proven = false;
};

// The handshake and Begin: a replayed or forged message 1 never gets this far, so nothing is
// committed to a connection before it.
asio::awaitable<Result<SecureChannel, SyncError>> channel_then_begin(FramedStream stream, const InboundKeys& keys) {
  auto channel = co_await accept_secure_channel(std::move(stream), keys.secret, keys.vault, keys.paired);
  if (!channel) co_return sync_error::Link{std::move(channel).error()};
  auto begin = co_await recv_message(*channel);
  if (!begin) co_return std::move(begin).error();
  if (!std::holds_alternative<message::Begin>(*begin)) {
    co_return sync_error::Unexpected{fmt::format("expected Begin, got {}", describe_message(*begin))};
  }
  co_return std::move(*channel);
}

// A connection that proved to be a paired device's run, and this device's own id.
struct Proven {
  SecureChannel channel;
  PeerId own;
};

// The handshake stage of one connection, within the handshake deadline and its place there.
asio::awaitable<Result<Proven, std::string>> prove(AppState& state, Connections& connections,
                                                           asio::ip::tcp::socket socket,
                                                           const asio::ip::tcp::endpoint& remote) {
  const Deadlines deadlines = sync_slots(state).deadlines;
  auto keys = inbound_keys(state, connections);
  if (!keys) co_return keys.error();
  const HandshakeStage::Place place =
      connections.stage.admit(socket, remote.address(), known_address(connections, **keys, remote.address()));
  const PeerId own = peer_id_of_key((*keys)->secret.public_key());
  FramedStream stream(std::move(socket), deadlines.read, deadlines.message);
  auto proven = co_await within_deadline(channel_then_begin(std::move(stream), **keys), deadlines.handshake);
  if (!proven) co_return error_text(LinkError{link_error::HandshakeTimeout{}});
  if (!*proven) {
    if (place.ended()) co_return std::string(kEndedForRoom);
    co_return error_text(proven->error());
  }
  remember_proven(connections, remote.address());
  co_return Proven{std::move(**proven), own};
}

// The exchange lock for a proven connection, or none when this device's own run has it and the
// other device is to try again later. Proven connections take it in the order they came, so a
// device that ends one run and dials again at once goes behind a device already waiting: no
// device runs twice in a row while another waits.
asio::awaitable<std::optional<ExchangeLock::Guard>> take_exchange_lock(SyncSlots& slots, Connections& connections,
                                                                       const PeerId& peer, const PeerId& own) {
  auto inbound_holds = [&] { return slots.inbound_runs_started.load() != slots.inbound_runs_finished.load(); };
  const InLine line(connections, peer);
  std::optional<ExchangeLock::Guard> guard;
  if (line.first()) guard = slots.exchange.try_lock();
  // Another device's run here is waited for, and those that came before.
  asio::steady_timer poll(co_await asio::this_coro::executor);
  while (!guard && (inbound_holds() || !line.first())) {
    poll.expires_after(kServedPoll);
    co_await poll.async_wait(asio::use_awaitable);
    if (line.first()) guard = slots.exchange.try_lock();
  }
  if (guard) {
    connections.last_run = peer;
    co_return guard;
  }
  // This device's own run yields to a device of lower id (its run is refused there and gives the
  // lock up); a device of higher id is refused here and tries again later.
  if (!(peer < own)) co_return std::nullopt;
  ExchangeLock::Guard taken = co_await slots.exchange.lock();
  connections.last_run = peer;
  co_return std::move(taken);
}

// Ready, the exchange, and the address to dial the device at; the failure's text.
asio::awaitable<Result<ReconcileCounts, std::string>> answer_run(AppState& state, SyncSlots& slots,
                                                                  SecureChannel& channel, VaultLease& lease,
                                                                  const asio::ip::tcp::endpoint& remote,
                                                                  const std::string& name) {
  const std::optional<std::uint16_t> port = current_listening_port(state);
  const Message ready = message::Ready{};
  auto sent = co_await send_message(channel, ready);
  if (!sent) co_return error_text(sent.error());
  channel.stream().bound_exchange(slots.deadlines.exchange);
  const ProgressReporter report = slots.activity.progress_reporter(SyncDirection::Incoming, name);
  std::optional<std::uint16_t> their_port;
  auto counts = co_await run_reconcile(lease.vault(), channel, channel.peer_id(), port, false, report, &their_port);
  if (!counts) co_return error_text(counts.error());
  if (their_port) {
    const asio::ip::tcp::endpoint reachable(remote.address(), *their_port);
    if (auto remembered = set_peer_address(lease.vault(), channel.peer_id(), reachable); !remembered) {
      co_return remembered.error();
    }
  }
  co_return *counts;
}

// One inbound exchange; how it ended, none on success.
asio::awaitable<std::optional<Ending>> serve(AppState& state, Connections& connections, asio::ip::tcp::socket socket,
                                             const asio::ip::tcp::endpoint& remote) {
  SyncSlots& slots = sync_slots(state);
  auto proven = co_await prove(state, connections, std::move(socket), remote);
  if (!proven) co_return Ending{proven.error()};
  SecureChannel* const channel = &proven->channel;
  auto guard = co_await take_exchange_lock(slots, connections, channel->peer_id(), proven->own);
  if (!guard) co_return Ending{"this device is running a sync of its own", true};
  InboundTurn turn(slots, std::move(*guard));
  auto lease = begin_reconcile(state);
  if (!lease) co_return Ending{lease.error(), true};
  auto peer = load_peer(lease->vault(), channel->peer_id());
  if (!peer) co_return Ending{peer.error(), true};
  const std::string name = *peer ? (*peer)->name : std::string();
  slots.activity.record(activity::Started{SyncDirection::Incoming, name});

  auto outcome = co_await answer_run(state, slots, *channel, *lease, remote, name);
  PeerSyncResult result = outcome ? peer_result_ok(channel->peer_id(), name, *outcome)
                                  : peer_result_failed(channel->peer_id(), name, outcome.error());
  const bool changed = outcome && *outcome != ReconcileCounts{};
  { auto ended = std::move(*lease); }
  PeerSyncResult folded = slots.activity.fold_inbound_run(channel->peer_id(), std::move(result));
  slots.activity.record(activity::Finished{SyncDirection::Incoming, {std::move(folded)}, changed, std::nullopt, now_utc()});
  if (!outcome) co_return Ending{outcome.error(), true};
  co_return std::nullopt;
}

QuietLog& unproven_log() {
  static QuietLog log(kLogTarget, "failed connections", kUnprovenLines, kUnprovenInterval, kUnprovenSources);
  return log;
}

asio::awaitable<void> serve_inbound_connection(AppState& state, Connections& connections,
                                               asio::ip::tcp::socket socket) {
  const struct Served {
    Connections& connections;
    ~Served() { --connections.served; }
  } served{connections};
  std::error_code error;
  const asio::ip::tcp::endpoint remote = socket.remote_endpoint(error);
  auto ending = co_await serve(state, connections, std::move(socket), remote);
  if (!ending) co_return;
  const std::string line =
      fmt::format("sync: inbound reconcile from {} ended: {}", socket_address_text(remote), ending->text);
  if (ending->proven) {
    log::warn(kLogTarget, "{}", line);
  } else {
    unproven_log().warn(remote.address().to_string(), line);
  }
}

// Every connection in the handshake stage ends at once; the exchanges run to their end.
asio::awaitable<void> end_connections(Connections& connections) {
  connections.stage.end_all();
  asio::steady_timer timer(co_await asio::this_coro::executor);
  while (connections.served > 0) {
    timer.expires_after(kServedPoll);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

}  // namespace

Result<asio::ip::tcp::acceptor, LinkError> bind_sync_listener(const asio::any_io_executor& executor,
                                                               const asio::ip::address& address,
                                                               std::optional<std::uint16_t> remembered) {
  auto bind = [&](std::uint16_t port, std::error_code& error) {
    asio::ip::tcp::acceptor acceptor(executor);
    const asio::ip::tcp::endpoint endpoint(address, port);
    if (!acceptor.open(endpoint.protocol(), error) &&
        !acceptor.set_option(asio::socket_base::reuse_address(true), error) && !acceptor.bind(endpoint, error)) {
      acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    return acceptor;
  };
  std::error_code error;
  if (remembered && *remembered != 0) {
    auto acceptor = bind(*remembered, error);
    if (!error) return acceptor;
  }
  error.clear();
  auto acceptor = bind(0, error);
  if (error) return link_error::Io{error};
  return acceptor;
}

asio::awaitable<void> run_listener(AppState& state, std::optional<std::uint16_t> remembered,
                                   std::shared_ptr<ListenerReady> ready, std::shared_ptr<ListenerTask> task) {
  const EndMark end{std::move(task)};
  StartReport report(std::move(ready));
  const auto executor = co_await asio::this_coro::executor;
  SyncSlots& slots = sync_slots(state);
  auto acceptor = bind_sync_listener(executor, slots.listen_address, remembered);
  if (!acceptor) {
    report.error(error_text(acceptor.error()));
    co_return;
  }
  std::error_code error;
  const std::uint16_t port = acceptor->local_endpoint(error).port();
  if (error) {
    const LinkError io = link_error::Io{error};
    report.error(error_text(io));
    co_return;
  }
  {
    auto listening = lock_named(state.sync_listening);
    if (!listening) {
      report.error(listening.error());
      co_return;
    }
    **listening = port;
  }
  report.port(port);

  Connections connections;
  // Read now, while the vault is in its slot: the first connection may come while this device's
  // own run has the vault on lease (both devices dialling at once), and it is answered from these.
  if (auto keys = read_inbound_keys(state)) connections.keys = std::make_shared<const InboundKeys>(std::move(*keys));
  asio::steady_timer turn(executor);
  while (true) {
    // Registered before the look at the slot, so a stop in between still wakes the wait.
    const auto wakeup = slots.listener_wakeup.listen(executor);
    if (!still_ours(state, port)) {
      slots.listener_wakeup.forget(wakeup);
      break;
    }
    turn.expires_after(kTurn);
    auto [order, accept_error, socket, turn_error, wake_error, woken] =
        co_await asio::experimental::make_parallel_group(acceptor->async_accept(asio::experimental::deferred),
                                                         turn.async_wait(asio::experimental::deferred),
                                                         wakeup->async_receive(asio::experimental::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    slots.listener_wakeup.forget(wakeup);
    // A connection accepted just as the turn ended is served all the same.
    if (accept_error == asio::error::operation_aborted) continue;
    if (accept_error) {
      const LinkError io = link_error::Io{accept_error};
      log::warn(kLogTarget, "sync: listener stopped: {}", error_text(io));
      break;
    }
    if (!still_ours(state, port)) break;
    ++connections.served;
    asio::co_spawn(executor, serve_inbound_connection(state, connections, std::move(socket)), asio::detached);
  }
  co_await end_connections(connections);
}

}  // namespace tsl::sync
