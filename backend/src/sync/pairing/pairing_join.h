#pragma once
// The joining device's side of pairing: it connects to the holder's pairing port with the code
// the user typed, runs the exchange and takes the holder's vault, in place when its own vault is
// empty and in a new file beside it otherwise. An encrypted vault waits in the "pending-join"
// slot until this device's passphrase for it is given (or the join is cancelled).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "base/clock.h"
#include "base/result.h"
#include "base/secure.h"
#include "state/app_state.h"
#include "sync/channel/deadlines.h"
#include "sync/devices/pairing_records.h"
#include "sync/devices/secret_key.h"

namespace tsl::json {
class Record;
}

namespace tsl::sync {

inline constexpr std::string_view kNoPendingJoin = "There is no pairing waiting for a passphrase";

// The answer of a join: the holder's name, and the new vault file with the one open before when
// the join made a new file (both none when the vault was taken in place).
struct JoinResult {
  std::string peer;
  std::optional<std::string> joined_database;
  std::optional<std::string> previous_database;
};
const json::Record& json_record(const JoinResult*);

// A pairing link's address ("{address}:{port}") and code, as the join form takes them.
struct PairingLinkAnswer {
  std::string address;
  std::string code;
};
const json::Record& json_record(const PairingLinkAnswer*);
Result<PairingLinkAnswer> read_pairing_link(std::string_view link);

// A join of an encrypted vault that waits for this device's passphrase.
struct PendingJoin : FeatureState {
  HeaderClone header_clone;
  DeviceIdentity holder;
  std::optional<std::filesystem::path> previous;  // the vault open before, when it had items
  asio::ip::tcp::endpoint holder_address;
  StaticKeyPair keys;
};

// The waits of a join, injectable for tests.
struct JoinClock {
  std::function<std::uint64_t()> wall_nanos = now_unix_nanos;
  Deadlines deadlines;
};

// An IPv4 address and port, or an IPv6 address in brackets and port; host names are refused with
// "{} is not an address and port, like 192.168.1.24:51413".
Result<asio::ip::tcp::endpoint> parse_join_address(std::string_view text);

asio::awaitable<Result<JoinResult>> sync_join(AppState& state, std::string address, SecureString code,
                                              std::string device_name, JoinClock clock = {});
// Completes the waiting join with this device's passphrase: "PASSPHRASE_MISMATCH: {name}" when it
// does not open the holder's key check, unless `anyway`.
Result<JoinResult> finish_join(AppState& state, const SecureString& passphrase, bool anyway,
                               const JoinClock& clock = {});
// Whether a waiting join was dropped.
Result<bool> cancel_join(AppState& state);

}  // namespace tsl::sync
