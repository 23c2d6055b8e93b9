// The pairing host: its preparation under the "vault" lock, the attempt loop on plain frames
// raced against the host's lifetime, and the one event that tells the page how it ended.
#include "sync/pairing/pairing_host.h"

#include <chrono>
#include <exception>
#include <optional>
#include <memory>
#include <vector>
#include <utility>

#include <asio/experimental/as_tuple.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/log.h"
#include "json/record.h"
#include "state/event_sink.h"
#include "state/vault_gate.h"
#include "sync/channel/channel.h"
#include "sync/channel/framing.h"
#include "sync/channel/handshake_stage.h"
#include "sync/channel/quiet_log.h"
#include "sync/channel/local_address.h"
#include "sync/devices/device_key_hooks.h"
#include "sync/devices/identity.h"
#include "sync/devices/peers.h"
#include "sync/pairing/pairing_errors.h"
#include "sync/pairing/pairing_link.h"
#include "sync/pairing/qr_svg.h"

namespace tsl::sync {

namespace {

constexpr std::string_view kLogTarget = "tessaline_lib::sync::app";
// Joiners' connections served at once: in all, and from one address.
constexpr std::size_t kPairingStage = 8;
constexpr std::size_t kPairingStagePerAddress = 2;
constexpr std::string_view kHostEnded = "the pairing host has ended";
// Lines about failed attempts: at most this many per interval.
constexpr std::size_t kAttemptLines = 10;
constexpr auto kAttemptLinesInterval = std::chrono::seconds(60);
// How often an ending host looks whether its last attempt has ended.
constexpr auto kAttemptsPoll = std::chrono::milliseconds(20);

// The host between its preparation and its end.
struct ReadyHost {
  asio::ip::tcp::acceptor listener;
  PairingCode code;
  PairingOffer offer;
};

Failure link_failure(const LinkError& error) { return fail(error_text(error)); }

void emit_outcome(AppState& state, const Result<PairedJoiner>& outcome) {
  if (!outcome) return emit_event(state, kPairedEvent, fmt::format(R"({{"error":{}}})", json::encode(outcome.error())));
  std::string payload = fmt::format(R"({{"paired":{})", json::encode(outcome->name));
  if (const auto& replaced = outcome->stored.replaced) payload += fmt::format(R"(,"replaced":{})", json::encode(*replaced));
  if (const auto& claim = outcome->stored.claim) payload += fmt::format(R"(,"warning":{})", json::encode(claim_text(*claim)));
  emit_event(state, kPairedEvent, payload + "}");
}

// This device's identity and the vault's header, taken under the "vault" lock; the secret of the
// key pair goes when this returns, since the holder's side needs only the public key.
struct HolderRecords {
  HeaderClone header_clone;
  DeviceIdentity identity;
};
Result<HolderRecords> holder_records(AppState& state, std::string device_name) {
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  std::optional<vault::Vault>& open = **slot;
  if (!open) return fail(std::string(kOpenBeforePairing));
  auto keys = load_or_create_static_key(state, *open);
  if (!keys) return keys.failure();
  if (auto saved = save_identity_record(*open, keys->public_key); !saved) return saved.failure();
  const std::optional<std::uint16_t> sync_port = state.sync_listener.listening_port(state);
  auto clone = header_clone_of_vault(*open);
  if (!clone) return clone.failure();
  auto identity = own_device_identity(*open, keys->public_key, std::move(device_name), sync_port);
  if (!identity) return identity.failure();
  return HolderRecords{std::move(*clone), std::move(*identity)};
}

Result<asio::ip::tcp::acceptor> bind_pairing_port(const asio::any_io_executor& executor) {
  asio::ip::tcp::acceptor listener(executor);
  const asio::ip::tcp::endpoint any(asio::ip::address_v4::any(), 0);
  std::error_code error;
  listener.open(any.protocol(), error);
  if (!error) listener.bind(any, error);
  if (!error) listener.listen(asio::socket_base::max_listen_connections, error);
  if (error) return link_failure(link_error::Io{error});
  return listener;
}

Result<ReadyHost> prepare_host(AppState& state, std::string device_name, const asio::any_io_executor& executor,
                               const HostClock& clock) {
  auto records = holder_records(state, std::move(device_name));
  if (!records) return records.failure();
  auto listener = bind_pairing_port(executor);
  if (!listener) return listener.failure();
  std::error_code error;
  const std::uint16_t port = listener->local_endpoint(error).port();
  if (error) return link_failure(link_error::Io{error});
  auto code = make_pairing_code(std::move(records->header_clone), std::move(records->identity), clock.wall_nanos());
  if (!code) return code.failure();
  PairingOffer offer = pairing_offer(code->code.view(), port, local_ipv4_address());
  return ReadyHost{std::move(*listener), std::move(*code), std::move(offer)};
}

// Storing the joiner waits on nothing, so the host's deadline never cuts it in half.
Result<StoredPeer> store_joiner(AppState& state, const DeviceIdentity& joiner, const asio::ip::address& from) {
  auto slot = lock_open_vault(state, kNoDatabaseOpen);
  if (!slot) return slot.failure();
  std::optional<vault::Vault>& open = **slot;
  auto added = add_paired_peer(*open, joiner);
  if (!added) return added.failure();
  if (!joiner.sync_port) return added;
  const asio::ip::tcp::endpoint where(from, *joiner.sync_port);
  if (auto set = set_peer_address(*open, PeerId{joiner.device_id}, where); !set) return set.failure();
  return added;
}

// One joiner's connection, from its Hello to its storing. `decided` is set
// once another attempt has ended the host: this one then stops before it pairs.
asio::awaitable<Result<PairedJoiner>> serve_attempt(asio::ip::tcp::socket socket, const asio::ip::address& from,
                                                   PairingCode& code, AppState& state, const HostClock& clock,
                                                   const bool& decided) {
  FramedStream stream(std::move(socket), clock.read_deadline);
  auto hello = co_await read_raw_frame(stream);
  if (!hello) co_return link_failure(hello.error());
  auto offer = holder_answer_hello(code, *hello, clock.wall_nanos());
  if (!offer) co_return offer.failure();
  if (auto sent = co_await write_raw_frame(stream, offer->offer); !sent) co_return link_failure(sent.error());
  auto accept = co_await read_raw_frame(stream);
  if (!accept) co_return link_failure(accept.error());
  if (decided) co_return fail(std::string(kHostEnded));
  auto welcome = holder_answer_accept(std::move(offer->pending), *accept);
  if (!welcome) co_return welcome.failure();
  if (auto sent = co_await write_raw_frame(stream, welcome->welcome); !sent) co_return link_failure(sent.error());
  auto stored = store_joiner(state, welcome->joiner_identity, from);
  if (!stored) co_return stored.failure();
  co_return PairedJoiner{std::move(welcome->joiner_identity.name), std::move(*stored)};
}

// The attempts of one host on its strand: the few joiners' connections served at once, how the
// host ended once one attempt has decided it, and whether a connection had to make room.
struct Attempts {
  HandshakeStage stage{HandshakeStage::Room{kPairingStage, kPairingStagePerAddress}};
  std::optional<Result<PairedJoiner>> outcome;
  bool decided = false;
  bool busy = false;
  std::size_t running = 0;
};

QuietLog& attempts_log() {
  static QuietLog log(kLogTarget, "failed connections", kAttemptLines, kAttemptLinesInterval);
  return log;
}

asio::awaitable<void> attempt(asio::ip::tcp::socket socket, asio::ip::tcp::acceptor& listener, PairingCode& code,
                              AppState& state, const HostClock& clock, Attempts& attempts) {
  std::error_code unknown;
  const asio::ip::tcp::endpoint from = socket.remote_endpoint(unknown);
  std::optional<Result<PairedJoiner>> ending;
  {
    const HandshakeStage::Place place = attempts.stage.admit(socket, from.address());
    auto outcome = co_await serve_attempt(std::move(socket), from.address(), code, state, clock, attempts.decided);
    if (place.ended()) attempts.busy = true;
    if (outcome) {
      ending = std::move(outcome);
    } else {
      attempts_log().warn(fmt::format("sync: pairing attempt from {} failed: {}", socket_address_text(from), outcome.error()));
      if (code.limits.attempts_left == 0) ending = fail(std::string(kTooManyAttempts));
    }
  }
  if (ending && !attempts.decided) {
    attempts.decided = true;
    attempts.outcome = std::move(ending);
    std::error_code ignored;
    listener.close(ignored);
  }
  --attempts.running;
}

// co_spawn needs a result it can make empty.
asio::awaitable<std::optional<Result<PairedJoiner>>> as_optional(asio::awaitable<Result<PairedJoiner>> work) {
  co_return co_await std::move(work);
}

// The deadlines of the hosts that run, so that the closing application ends them at once rather
// than living on, pairing port open, for up to 180 seconds after its window has gone. Held in the
// "pairing hosts" slot, whose lock is taken only to add, remove or end them.
struct RunningHosts : FeatureState {
  using Deadline = std::shared_ptr<asio::steady_timer>;

  bool closing = false;
  std::vector<std::weak_ptr<asio::steady_timer>> deadlines;
};

// On the timer's own executor: a timer is not safe to touch from another thread.
void end_host(const RunningHosts::Deadline& deadline) {
  asio::post(deadline->get_executor(), [deadline] { deadline->cancel(); });
}

// A poisoned slot only loses the early end at closing.
template <class Change>
void change_running_hosts(AppState& state, Change change) {
  auto slot = state.pairing_hosts.lock_unless_failed();
  if (!slot) return;
  if (!**slot) **slot = std::make_unique<RunningHosts>();
  change(static_cast<RunningHosts&>(***slot));
}

void add_running_host(AppState& state, const RunningHosts::Deadline& deadline) {
  change_running_hosts(state, [&](RunningHosts& hosts) {
    if (hosts.closing) return end_host(deadline);
    hosts.deadlines.push_back(deadline);
  });
}

void remove_running_host(AppState& state, const RunningHosts::Deadline& deadline) {
  change_running_hosts(state, [&](RunningHosts& hosts) {
    std::erase_if(hosts.deadlines, [&](const std::weak_ptr<asio::steady_timer>& kept) {
      return kept.expired() || kept.lock() == deadline;
    });
  });
}

asio::awaitable<Result<PairedJoiner>> within_lifetime(ReadyHost& host, AppState& state, const HostClock& clock) {
  const auto executor = co_await asio::this_coro::executor;
  auto deadline = std::make_shared<asio::steady_timer>(executor, clock.lifetime);
  add_running_host(state, deadline);
  bool busy = false;
  auto [order, thrown, outcome, timer_error] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, as_optional(run_holder_pairing(host.listener, host.code, state, clock, busy)),
                         asio::experimental::deferred),
          deadline->async_wait(asio::experimental::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  remove_running_host(state, deadline);
  // The loop, called off wherever it waited, may end with the abort it met: the deadline won, or
  // the application is closing.
  if (order[0] == 1) {
    if (timer_error) co_return fail(std::string(kApplicationClosing));
    co_return fail(std::string(busy ? kPairingPortBusy : kCodeExpired));
  }
  if (thrown) std::rethrow_exception(thrown);
  co_return std::move(*outcome);
}

asio::awaitable<void> serve_pairing(AppState& state, ReadyHost host, HostClock clock) {
  Result<PairedJoiner> outcome = co_await within_lifetime(host, state, clock);
  std::error_code ignored;
  host.listener.close(ignored);
  emit_outcome(state, outcome);
}

}  // namespace

const json::Record& json_record(const PairingOffer*) {
  static const json::Record record(
      "struct PairingOffer", json::required("code", &PairingOffer::code), json::required("port", &PairingOffer::port),
      json::required("expiresInSecs", &PairingOffer::expires_in_secs),
      json::optional("address", &PairingOffer::address), json::optional("link", &PairingOffer::link),
      json::optional("qrSvg", &PairingOffer::qr_svg));
  return record;
}

PairingOffer pairing_offer(std::string_view code, std::uint16_t port, std::optional<std::string> address) {
  PairingOffer offer{std::string(code), port, kOfferSeconds, std::nullopt, std::nullopt, std::nullopt};
  if (!address) return offer;
  offer.link = pairing_link(*address, port, code);
  if (auto svg = qr_svg(*offer.link)) offer.qr_svg = std::move(*svg);
  offer.address = std::move(address);
  return offer;
}

asio::awaitable<Result<PairingOffer>> start_pairing(AppState& state, std::string device_name, HostClock clock) {
  const auto executor = co_await asio::this_coro::executor;
  auto host = prepare_host(state, std::move(device_name), executor, clock);
  if (!host) {
    emit_outcome(state, host.failure());
    co_return host.failure();
  }
  PairingOffer offer = host->offer;
  // On a strand: the attempts share the code and the host's state.
  asio::co_spawn(asio::make_strand(executor), serve_pairing(state, std::move(*host), std::move(clock)), asio::detached);
  co_return offer;
}

void end_pairing_hosts(AppState& state) {
  change_running_hosts(state, [](RunningHosts& hosts) {
    hosts.closing = true;
    for (const auto& kept : hosts.deadlines) {
      if (RunningHosts::Deadline deadline = kept.lock()) end_host(deadline);
    }
    hosts.deadlines.clear();
  });
}

asio::awaitable<Result<PairedJoiner>> run_holder_pairing(asio::ip::tcp::acceptor& listener, PairingCode& code,
                                                        AppState& state, const HostClock& clock, bool& busy) {
  // Called off by the host's deadline, the loop still waits for its attempts, which use this frame.
  co_await asio::this_coro::throw_if_cancelled(false);
  const auto executor = co_await asio::this_coro::executor;
  Attempts attempts;
  for (;;) {
    auto [error, socket] = co_await listener.async_accept(asio::experimental::as_tuple(asio::use_awaitable));
    if (attempts.outcome) break;
    if (error) {
      attempts.outcome = link_failure(link_error::Io{error});
      break;
    }
    ++attempts.running;
    asio::co_spawn(executor, attempt(std::move(socket), listener, code, state, clock, attempts), asio::detached);
  }
  attempts.stage.end_all();
  asio::steady_timer poll(executor);
  while (attempts.running > 0) {
    poll.expires_after(kAttemptsPoll);
    co_await poll.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
  }
  busy = attempts.busy;
  co_return std::move(*attempts.outcome);
}

}  // namespace tsl::sync
