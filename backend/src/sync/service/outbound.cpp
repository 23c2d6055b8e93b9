// One outbound run: its passes, its targets, and the retry after a refusal.
#include "sync/service/outbound.h"


#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/clock.h"
#include "state/vault_gate.h"
#include "sync/channel/channel.h"
#include "sync/devices/device_id.h"
#include "sync/devices/device_key_store.h"
#include "sync/devices/peers.h"
#include "sync/exchange/exchange.h"
#include "sync/exchange/lease.h"
#include "sync/exchange/offers.h"
#include "sync/service/app_sync.h"
#include "sync/wire/wire.h"

namespace tsl::sync {

namespace {

using namespace std::chrono_literals;

// How often a refused run looks whether the other device's run has ended here.
constexpr auto kInboundPoll = 20ms;

struct TargetRun {
  PeerSyncResult result;
  bool refused = false;         // the listener closed the connection before answering Begin
  bool exchange_began = false;  // the failure, if any, came during the exchange
};

bool moved_anything(const ReconcileCounts& counts) { return counts != ReconcileCounts{}; }

// A listener that finds its exchange lock taken closes the connection right after the handshake.
bool is_refusal(const SyncError& error) {
  const auto* link = std::get_if<sync_error::Link>(&error);
  return link != nullptr && (std::holds_alternative<link_error::Closed>(link->error) ||
                             std::holds_alternative<link_error::Io>(link->error));
}

struct Credentials {
  SecretKey secret;
  VaultId vault;
};

Result<Credentials> read_credentials(AppState& state) {
  auto slot = lock_open_vault(state, kNoDatabaseOpen);
  if (!slot) return slot.failure();
  const vault::Vault& vault = ***slot;
  auto secret = device_secret_for_vault(DeviceKeyStore{device_keys_file(state.config_path), vault});
  if (!secret) return secret.failure();
  if (!*secret) return fail("This device has no sync identity yet \u2014 pair it first");
  return Credentials{std::move(**secret), vault.vault_id()};
}

// The per-target steps; every failure becomes the target's result.
asio::awaitable<TargetRun> reconcile_with(AppState& state, SyncSlots& slots, const ReconcileTarget& target) {
  slots.activity.record(activity::Started{SyncDirection::Outgoing, target.name});
  auto failed = [&](std::string text, bool refused = false) {
    return TargetRun{peer_result_failed(target.peer, target.name, std::move(text)), refused};
  };
  auto credentials = read_credentials(state);
  if (!credentials) co_return failed(credentials.error());
  const Deadlines deadlines = slots.deadlines;

  auto socket = co_await connect_to_peer(target.address, deadlines.connect);
  if (!socket) co_return failed(error_text(socket.error()));
  FramedStream stream(std::move(*socket), deadlines.read, deadlines.message);
  auto set_up = open_secure_channel(std::move(stream), credentials->secret, target.static_key, credentials->vault);
  auto channel = co_await within_handshake_deadline(std::move(set_up), deadlines.handshake);
  if (!channel) co_return failed(error_text(channel.error()));

  const std::optional<std::uint16_t> port = current_listening_port(state);
  const Message begin = message::Begin{};
  auto sent = co_await send_message(*channel, begin);
  if (!sent) co_return failed(error_text(sent.error()), is_refusal(sent.error()));
  auto ready = co_await recv_message(*channel);
  if (!ready) co_return failed(error_text(ready.error()), is_refusal(ready.error()));
  if (!std::holds_alternative<message::Ready>(*ready)) {
    const SyncError unexpected = sync_error::Unexpected{fmt::format("expected Ready, got {}", describe_message(*ready))};
    co_return failed(error_text(unexpected));
  }
  // Taken only once the other device has said Ready: until then this device's listener still
  // finds the vault in its slot and can set up a channel for the other device's own run, which it
  // must refuse or serve (see the header).
  auto lease = begin_reconcile(state);
  if (!lease) co_return failed(lease.error());
  channel->stream().bound_exchange(deadlines.exchange);

  const ProgressReporter report = slots.activity.progress_reporter(SyncDirection::Outgoing, target.name);
  auto counts = co_await run_reconcile(lease->vault(), *channel, target.peer, port, true, report);
  if (!counts) {
    TargetRun run = failed(error_text(counts.error()));
    run.exchange_began = true;
    co_return run;
  }
  if (auto remembered = set_peer_address(lease->vault(), target.peer, target.address); !remembered) {
    co_return failed(remembered.error());
  }
  co_return TargetRun{peer_result_ok(target.peer, target.name, *counts)};
}

// Waits until an inbound run that began after `started` has ended here, or until none has begun
// within the handshake deadline (the refusal had another cause).
asio::awaitable<void> wait_for_inbound_run(SyncSlots& slots, std::uint64_t started, std::uint64_t finished) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  const auto give_up = std::chrono::steady_clock::now() + slots.deadlines.handshake;
  while (slots.inbound_runs_finished.load() == finished) {
    if (slots.inbound_runs_started.load() == started && std::chrono::steady_clock::now() >= give_up) co_return;
    timer.expires_after(kInboundPoll);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

// The refused device's turn: its own listener serves the other device's run meanwhile.
asio::awaitable<TargetRun> retry_after_peer(AppState& state, SyncSlots& slots, ExchangeLock::Guard& exchange,
                                            const ReconcileTarget& target) {
  const std::uint64_t started = slots.inbound_runs_started.load();
  const std::uint64_t finished = slots.inbound_runs_finished.load();
  exchange.release();
  co_await wait_for_inbound_run(slots, started, finished);
  auto retaken = co_await slots.exchange.lock();
  exchange = std::move(retaken);
  co_return co_await reconcile_with(state, slots, target);
}

Result<std::vector<ReconcileTarget>> list_targets(AppState& state) {
  auto lease = begin_reconcile(state);
  if (!lease) return lease.failure();
  return peers_to_reconcile(lease->vault());
}

// A later pass that could not reach a device already brought into agreement, while this device
// holds nothing new for it, left no work undone: the completed run stands.
bool nothing_left_undone(AppState& state, const std::vector<PeerSyncResult>& results, const ReconcileTarget& target,
                         const TargetRun& run) {
  if (!run.result.error || run.exchange_began) return false;
  const auto earlier = std::find_if(results.begin(), results.end(),
                                    [&](const PeerSyncResult& r) { return r.peer == run.result.peer; });
  if (earlier == results.end() || earlier->error) return false;
  auto lease = begin_reconcile(state);
  if (!lease) return false;
  auto record = load_peer(lease->vault(), target.peer);
  if (!record || !*record) return false;
  auto pending = has_changes_for(lease->vault(), target.peer, **record);
  return pending && !*pending;
}

// A device seen in an earlier pass keeps its name, takes the latest error and adds the counts.
void fold_result(std::vector<PeerSyncResult>& results, PeerSyncResult result) {
  auto earlier = std::find_if(results.begin(), results.end(),
                              [&](const PeerSyncResult& r) { return r.peer == result.peer; });
  if (earlier == results.end()) {
    results.push_back(std::move(result));
    return;
  }
  earlier->error = std::move(result.error);
  earlier->counts += result.counts;
}

}  // namespace

Result<std::vector<ReconcileTarget>> peers_to_reconcile(vault::Vault& vault) {
  auto peers = list_paired_peers(vault);
  if (!peers) return peers.failure();
  std::vector<ReconcileTarget> targets;
  for (const PairedPeer& peer : *peers) {
    auto address = peer_socket_addr(peer.record);
    if (!address) continue;
    auto key = parse_device_key_hex(peer.record.static_key);
    if (!key) return key.failure();
    targets.push_back(ReconcileTarget{peer.record.name, *address, peer.id, *key});
  }
  return targets;
}

asio::awaitable<Result<std::vector<PeerSyncResult>>> sync_reconcile(AppState& state) {
  SyncSlots& slots = sync_slots(state);
  auto exchange = co_await slots.exchange.lock();
  std::vector<PeerSyncResult> results;
  std::optional<std::string> run_error;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    auto targets = list_targets(state);
    if (!targets) {
      run_error = targets.error();
      break;
    }
    bool pass_changed = false;
    for (const ReconcileTarget& target : *targets) {
      TargetRun run = co_await reconcile_with(state, slots, target);
      if (run.refused) run = co_await retry_after_peer(state, slots, exchange, target);
      if (nothing_left_undone(state, results, target, run)) continue;
      pass_changed = pass_changed || moved_anything(run.result.counts);
      fold_result(results, std::move(run.result));
    }
    if (!pass_changed) break;
  }
  const bool changed = std::any_of(results.begin(), results.end(),
                                   [](const PeerSyncResult& r) { return moved_anything(r.counts); });
  slots.activity.record(activity::Finished{SyncDirection::Outgoing, results, changed, run_error, now_utc()});
  exchange.release();
  if (run_error) co_return fail(std::move(*run_error));
  co_return results;
}

}  // namespace tsl::sync
