// Joining: the exchange from the joiner's side, then the vault taken in place, in a new file, or
// kept pending until its passphrase is given.
#include "sync/pairing/pairing_join.h"

#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "base/failure_markers.h"
#include "base/log.h"
#include "base/unicode.h"
#include "json/record.h"
#include "state/vault_gate.h"
#include "sync/channel/channel.h"
#include "sync/channel/framing.h"
#include "sync/devices/device_key_hooks.h"
#include "sync/devices/device_key_store.h"
#include "sync/devices/identity.h"
#include "sync/pairing/joined_vault.h"
#include "sync/pairing/pairing_errors.h"
#include "sync/pairing/pairing_exchange.h"
#include "sync/pairing/pairing_link.h"
#include "vault_files/files.h"

namespace tsl::sync {

namespace {

// Joins this device to another device's vault over one connection and settles where the received
// vault goes. sync_join checks that no sync runs, prepares this device's records, runs the
// exchange and then branches on the received header: without encryption the join completes at
// once, with it everything learned so far waits in the state's pending_join slot. finish_join
// takes it from there with a passphrase, and cancel_join drops it. Locks are taken inside the
// small helpers and released when they return, so none is held while the connection is awaited.
constexpr std::string_view kLogTarget = "tessaline_lib::sync::app";

// The whole text must be a decimal number that fits 16 bits: "51413" gives 51413, while "70000" is
// out of range, "80x" leaves a character unread, and both give none.
std::optional<std::uint16_t> port_of(std::string_view text) {
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

// A path's bytes need not be valid UTF-8, but the JSON answer that carries this text must be.
std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.string()); }

// What the joiner prepared under the "vault" lock before it connects.
struct JoinerRecords {
  // Kept past the exchange: the holder is told of this public key, and the joined vault is made
  // with the same pair.
  StaticKeyPair keys;
  DeviceIdentity identity;
  // Decides later between adopting the header in place and making a new file.
  bool empty = false;
};
Result<JoinerRecords> joiner_records(AppState& state, std::string device_name) {
  auto slot = lock_open_vault(state, kNoDatabaseOpen);
  if (!slot) return slot.failure();
  std::optional<vault::Vault>& open = **slot;
  // Asked before the identity record is saved below, so the answer is about the vault as the join
  // found it.
  auto empty = vault::vault_is_empty(*open);
  if (!empty) return empty.failure();
  auto keys = load_or_create_static_key(state, *open);
  if (!keys) return keys.failure();
  if (auto saved = save_identity_record(*open, keys->public_key); !saved) return saved.failure();
  // None while the sync listener has no port; for an identity without a port, the holder's
  // store_joiner adds the device but sets no address.
  const std::optional<std::uint16_t> sync_port = state.sync_listener.listening_port(state);
  auto identity = own_device_identity(*open, keys->public_key, std::move(device_name), sync_port);
  if (!identity) return identity.failure();
  return JoinerRecords{std::move(*keys), std::move(*identity), *empty};
}

struct Received {
  HeaderClone header_clone;
  DeviceIdentity holder;
};

Failure link_failure(const LinkError& error) { return fail(error_text(error)); }

// The four messages on the connection to the holder; it closes when this returns.
asio::awaitable<Result<Received>> exchange_with_holder(const asio::ip::tcp::endpoint& holder, std::string_view typed,
                                                       DeviceIdentity identity, const JoinClock& clock) {
  auto socket = co_await connect_to_peer(holder, clock.deadlines.connect);
  if (!socket) {
    // Silence gets a text of its own that names the address, since a mistyped address is a likely
    // cause; other link errors keep their general text.
    if (const auto* silent = std::get_if<link_error::NothingAnswered>(&socket.error())) {
      co_return fail("Nothing answered at {}", silent->address);
    }
    co_return link_failure(socket.error());
  }
  FramedStream stream(std::move(*socket), clock.deadlines.read);
  auto hello = joiner_hello(typed, std::move(identity));
  if (!hello) co_return hello.failure();
  // From here the try counts: the holder spends one of the code's attempts on reading a Hello,
  // whereas a failed connect costs none.
  if (auto sent = co_await write_raw_frame(stream, hello->hello); !sent) co_return link_failure(sent.error());
  auto offer = co_await read_raw_frame(stream);
  if (!offer) co_return link_failure(offer.error());
  // The SPAKE state is moved in and cannot be used for a second Offer; another try needs a new
  // Hello.
  auto accepted = joiner_answer_offer(std::move(hello->pending), *offer);
  if (!accepted) co_return accepted.failure();
  if (auto sent = co_await write_raw_frame(stream, accepted->accept); !sent) co_return link_failure(sent.error());
  // The holder stores this device once its Welcome is written, whether or not it is read here, so
  // a failure from this point can leave the holder with a paired record.
  auto welcome = co_await read_raw_frame(stream);
  if (!welcome) co_return link_failure(welcome.error());
  auto holder_identity = joiner_read_welcome(std::move(accepted->shared_key), *welcome);
  if (!holder_identity) co_return holder_identity.failure();
  co_return Received{std::move(accepted->header_clone), std::move(*holder_identity)};
}

// A poisoned slot drops the join without an error.
void store_pending_join(AppState& state, std::unique_ptr<PendingJoin> join) {
  // The assignment destroys a join kept earlier: at most one is pending, the latest.
  if (auto slot = state.pending_join.lock_unless_failed()) **slot = std::move(join);
}

// Only a PendingJoin is ever stored in the slot.
Result<std::unique_ptr<PendingJoin>> take_pending_join(AppState& state) {
  auto slot = lock_named(state.pending_join);
  if (!slot) return slot.failure();
  // The move leaves the slot empty, so two calls can never both get the same join.
  std::unique_ptr<FeatureState> taken = std::move(**slot);
  // An empty slot passes through as a null pointer, not as a failure; callers must test for it.
  return std::unique_ptr<PendingJoin>(static_cast<PendingJoin*>(taken.release()));
}

// Returns a copy, so that the path's lock is released before the caller goes on to lock the vault.
Result<std::filesystem::path> current_path(AppState& state) {
  auto slot = lock_named(state.db_path);
  if (!slot) return slot.failure();
  return **slot;
}

// `previous` alone decides the answer's shape: without it both paths are left out, even when a
// target is given. With it, `target` must be set, as it is read unchecked.
JoinResult joined(std::string peer, const std::optional<std::filesystem::path>& target,
                  const std::optional<std::filesystem::path>& previous) {
  if (!previous) return JoinResult{std::move(peer), std::nullopt, std::nullopt};
  return JoinResult{std::move(peer), path_text(*target), path_text(*previous)};
}

// The vault in a new file beside the previous one, made the current vault.
Result<JoinResult> join_into_new_file(AppState& state, const Received& received, const JoinedHolder& holder,
                                      const std::filesystem::path& previous, const JoinClock& clock) {
  const std::filesystem::path target = joined_vault_path(previous, clock.wall_nanos);
  // No passphrase is needed, because sync_join comes here only with a header that is not
  // encrypted. The file is made before the state is touched, so a failure here leaves the current
  // vault open.
  auto made = create_joined_vault_file(target, received.header_clone, std::nullopt, holder);
  if (!made) return made.failure();
  if (auto installed = vault_files::install_joined_vault(state, std::move(*made), target, std::nullopt); !installed) {
    return installed.failure();
  }
  return joined(received.holder.name, target, previous);
}

Result<JoinResult> adopt_in_place(AppState& state, const Received& received, const JoinedHolder& holder) {
  // The lock was let go during the exchange, so the vault is looked up afresh; if it was closed
  // meanwhile, the join fails here.
  auto slot = lock_open_vault(state, kNoDatabaseOpen);
  if (!slot) return slot.failure();
  std::optional<vault::Vault>& open = **slot;
  if (auto adopted = adopt_joined_header(*open, received.header_clone, holder); !adopted) return adopted.failure();
  return joined(received.holder.name, std::nullopt, std::nullopt);
}

// Runs after the vault has been joined: a failed join passes through untouched, but a port that
// cannot be remembered turns a finished join's answer into a failure.
Result<JoinResult> remembered(AppState& state, Result<JoinResult> result) {
  if (!result) return result;
  if (auto port = state.sync_listener.remember_port_after_join(state); !port) return port.failure();
  return result;
}

}  // namespace

// The two paths are optional because `joined` sets both or neither.
const json::Record& json_record(const JoinResult*) {
  static const json::Record record("struct JoinResult", json::required("peer", &JoinResult::peer),
                                   json::optional("joinedDatabase", &JoinResult::joined_database),
                                   json::optional("previousDatabase", &JoinResult::previous_database));
  return record;
}

const json::Record& json_record(const PairingLinkAnswer*) {
  static const json::Record record("struct PairingLink", json::required("address", &PairingLinkAnswer::address),
                                   json::required("code", &PairingLinkAnswer::code));
  return record;
}

Result<PairingLinkAnswer> read_pairing_link(std::string_view link) {
  auto parts = parse_pairing_link(link);
  if (!parts) return parts.failure();
  return PairingLinkAnswer{fmt::format("{}:{}", parts->address, parts->port), std::move(parts->code)};
}

// Takes numeric addresses only, with no name lookup, so "localhost:51413" is refused. The last
// colon splits off the port: "[fe80::1]:51413" gives the host "[fe80::1]" and port 51413. Without
// brackets, "fe80::1" splits into "fe80:" and 1, and is refused as no IPv4 address.
Result<asio::ip::tcp::endpoint> parse_join_address(std::string_view text) {
  const auto refused = [&] { return fail("{} is not an address and port, like 192.168.1.24:51413", text); };
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return refused();
  const auto port = port_of(text.substr(colon + 1));
  std::string_view host = text.substr(0, colon);
  if (!port) return refused();
  std::error_code error;
  // The size test comes first because ":51413" leaves an empty host, on which front() and back()
  // are undefined.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    const auto v6 = asio::ip::make_address_v6(std::string(host.substr(1, host.size() - 2)), error);
    if (error) return refused();
    return asio::ip::tcp::endpoint(v6, *port);
  }
  const auto v4 = asio::ip::make_address_v4(std::string(host), error);
  if (error) return refused();
  return asio::ip::tcp::endpoint(v4, *port);
}

asio::awaitable<Result<JoinResult>> sync_join(AppState& state, std::string address, SecureString code,
                                              std::string device_name, JoinClock clock) {
  // The join installs another vault, which a sync run's lease would close when it ends.
  if (auto syncing = refuse_while_syncing(state); !syncing) co_return syncing.failure();
  auto holder_address = parse_join_address(address);
  if (!holder_address) co_return holder_address.failure();
  // "DB path" ranks before "vault", so the path is read first rather than inside the vault's lock.
  auto path = current_path(state);
  if (!path) co_return path.failure();
  auto records = joiner_records(state, std::move(device_name));
  if (!records) co_return records.failure();
  std::optional<std::filesystem::path> previous;
  // Set only when the current vault holds something to keep; none means the join takes over the
  // current file.
  if (!records->empty) previous = std::move(*path);

  auto received = co_await exchange_with_holder(*holder_address, code.view(), std::move(records->identity), clock);
  if (!received) co_return received.failure();

  if (received->header_clone.encrypted) {
    // Copied before the holder's identity is moved into the pending join, since the answer below
    // still names it.
    const std::string name = received->holder.name;
    auto pending = std::make_unique<PendingJoin>();
    pending->header_clone = std::move(received->header_clone);
    pending->holder = std::move(received->holder);
    pending->previous = std::move(previous);
    pending->holder_address = *holder_address;
    pending->keys = std::move(records->keys);
    store_pending_join(state, std::move(pending));
    // Answered as a failure whose marker sets it apart, though the exchange succeeded: the join
    // goes on with finish_join or ends with cancel_join.
    co_return fail("{}: {}", kEncryptedMarker, name);
  }
  const std::filesystem::path keys_file = device_keys_file(state.config_path);
  const JoinedHolder holder{keys_file, records->keys, received->holder, *holder_address};
  if (previous) co_return remembered(state, join_into_new_file(state, *received, holder, *previous, clock));
  co_return remembered(state, adopt_in_place(state, *received, holder));
}

Result<JoinResult> finish_join(AppState& state, const SecureString& passphrase, bool anyway, const JoinClock& clock) {
  if (auto syncing = refuse_while_syncing(state); !syncing) return syncing.failure();
  // Taken out of the slot first, so a return that does not store it again drops the join. The sync
  // check above comes earlier, and its refusal leaves the join pending.
  auto taken = take_pending_join(state);
  if (!taken) return taken.failure();
  std::unique_ptr<PendingJoin> join = std::move(*taken);
  if (!join) return fail(std::string(kNoPendingJoin));

  // Refers into `join`, so it must not be used once the join has been handed back to the slot.
  const HeaderClone& clone = join->header_clone;
  bool matches_holder = !anyway;
  if (!anyway && clone.key_check) {
    auto matches = vault::verify_key_check(header_from_clone(clone), passphrase.view(), *clone.key_check);
    if (!matches) {
      log::warn(kLogTarget, "sync: could not check the passphrase against the peer's: {}", matches.error());
      // A check that could not be carried out does not stop the join; the passphrase is treated as
      // unproven, just as with `anyway`.
      matches_holder = false;
    } else if (!*matches) {
      const std::string name = join->holder.name;
      // Put back so that the user can try another passphrase, or call again with `anyway`, without
      // pairing anew.
      store_pending_join(state, std::move(join));
      return fail("{}: {}", kPassphraseMismatchMarker, name);
    }
  }
  const std::string peer = join->holder.name;

  std::filesystem::path target;
  if (join->previous) {
    target = joined_vault_path(*join->previous, clock.wall_nanos);
  } else {
    // The current vault's own file: it is closed first, so that the join can take it over.
    auto path = current_path(state);
    if (!path) return path.failure();
    // Locked without asking for an open vault: an earlier try may have closed it and then failed
    // to make the file, and that retry must get through.
    auto slot = lock_named(state.vault);
    if (!slot) return slot.failure();
    (**slot).reset();
    target = std::move(*path);
  }

  const std::filesystem::path keys_file = device_keys_file(state.config_path);
  const JoinedHolder holder{keys_file, join->keys, join->holder, join->holder_address};
  // A passphrase not known to open the holder's check keys the copy under a check of its own.
  auto made = create_joined_vault_file(target, clone, JoinPassphrase{passphrase.view(), !matches_holder}, holder);
  if (!made) {
    // Keeps the exchange's result for another try, since the holder's code need not be valid any
    // more.
    store_pending_join(state, std::move(join));
    return made.failure();
  }
  const JoinResult result = joined(peer, target, join->previous);
  if (auto installed = vault_files::install_joined_vault(state, std::move(*made), target, passphrase.view());
      !installed) {
    return installed.failure();
  }
  return remembered(state, result);
}

// Answers whether a join was pending; unlike in finish_join, an empty slot is no failure. The join
// taken is destroyed on return.
Result<bool> cancel_join(AppState& state) {
  auto taken = take_pending_join(state);
  if (!taken) return taken.failure();
  return *taken != nullptr;
}

}  // namespace tsl::sync
