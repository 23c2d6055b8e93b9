#pragma once
// The holder's side of pairing: a pairing port of its own, a six-digit code shown for at most
// 180 seconds and three attempts, a few joiners' connections served at once, and the outcome told
// to the page once with the event "sync://paired" ({paired: name} or {error: text}; beside the
// name, "replaced" names the record of the same device paired before, and "warning" tells of a
// claim to replace another paired device that was not honoured).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "base/clock.h"
#include "base/result.h"
#include "state/app_state.h"
#include "sync/channel/deadlines.h"
#include "sync/devices/peers.h"
#include "sync/pairing/pairing_exchange.h"

namespace tsl::json {
class Record;
}

namespace tsl::sync {

inline constexpr std::string_view kPairedEvent = "sync://paired";
inline constexpr std::string_view kTooManyAttempts = "Too many attempts \u2014 show a new code";
inline constexpr std::string_view kCodeExpired = "The pairing code expired \u2014 show a new one";
// The code ran out while connections crowded the pairing port, some ended to make room.
inline constexpr std::string_view kPairingPortBusy = "the pairing port was busy";
inline constexpr std::string_view kOpenBeforePairing =
    "Open this vault before pairing \u2014 the other device needs its key material";
inline constexpr std::string_view kApplicationClosing = "The application is closing";
inline constexpr std::uint64_t kOfferSeconds = 180;

// What the holder shows: the code, the pairing port, and this machine's LAN address with the
// link and its QR code (all three none without an address; the QR code also when it cannot be
// encoded).
struct PairingOffer {
  std::string code;
  std::uint16_t port = 0;
  std::uint64_t expires_in_secs = kOfferSeconds;
  std::optional<std::string> address;
  std::optional<std::string> link;
  std::optional<std::string> qr_svg;
};
const json::Record& json_record(const PairingOffer*);

PairingOffer pairing_offer(std::string_view code, std::uint16_t port, std::optional<std::string> address);

// The clocks and waits of one host, injectable so that tests need not wait them out.
struct HostClock {
  std::function<std::uint64_t()> wall_nanos = now_unix_nanos;  // the code's expiry runs on it
  std::chrono::steady_clock::duration lifetime = std::chrono::seconds(kOfferSeconds);
  std::chrono::milliseconds read_deadline = Deadlines{}.read;  // each frame of an attempt
};

// The command's body: prepares the host under the "vault" lock (key pair, identity record,
// header clone, this device's identity with the sync listener's port), binds the pairing port
// and draws the code, then leaves the host running as a task of its own on the caller's executor
// and answers the offer. A failure before the offer is answered and also sent as the event.
asio::awaitable<Result<PairingOffer>> start_pairing(AppState& state, std::string device_name, HostClock clock = {});

// A joiner stored as paired: its name, and what storing it changed beside it.
struct PairedJoiner {
  std::string name;
  StoredPeer stored;
};

// Ends every running host at once ("The application is closing"), and every host started from
// now on as soon as it has answered its offer: the closing application calls it once its window
// has gone, so that no pairing port outlives it.
void end_pairing_hosts(AppState& state);

// Serves joiners, a few connections at once (the oldest ended for room, which sets `busy`), until
// one completes the exchange (once it is stored as a paired device), an accept fails,
// or a failed attempt leaves no attempt ("Too many attempts — show a new code"). A failed
// attempt is logged, at most a few lines a minute. Run it on a strand; called off, it still
// waits for the attempts under way.
asio::awaitable<Result<PairedJoiner>> run_holder_pairing(asio::ip::tcp::acceptor& listener, PairingCode& code,
                                                        AppState& state, const HostClock& clock, bool& busy);

}  // namespace tsl::sync
