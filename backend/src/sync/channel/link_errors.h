#pragma once
// What can go wrong between two devices, one record per layer: the frames and pieces (WireError),
// the secure channel (ChannelError), the connection (LinkError, which may carry either of the
// others) and an exchange's messaging (SyncError). Each variant is a named value callers branch
// on; `error_text` gives the text the user sees.
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace tsl::sync {

inline constexpr std::uint64_t kMaxFrameBody = 65535;
inline constexpr std::uint64_t kMaxMessageBytes = 67108864;  // 64 MiB, the joined message
inline constexpr std::uint64_t kMaxTransportPlaintext = 65519;  // a frame less the 16-byte tag

namespace wire_error {
struct FrameTooLarge {
  std::uint64_t length = 0;  // claimed by a header or asked of a writer
};
struct MessageTooLarge {
  std::uint64_t length = 0;  // what the joined message would reach
};
struct Malformed {
  std::string_view detail;  // one of the two texts below
};
inline constexpr std::string_view kEmptyPiece = "empty message piece";
inline constexpr std::string_view kUnknownFlag = "unrecognised continuation flag";
}  // namespace wire_error
using WireError =
    std::variant<wire_error::FrameTooLarge, wire_error::MessageTooLarge, wire_error::Malformed>;

namespace channel_error {
struct NotPaired {};
// Every failure to read or write a handshake message, to enter transport mode, or to encrypt or
// decrypt a transport message: the peer learns nothing from which one it was.
struct HandshakeFailed {};
struct TooLarge {
  std::uint64_t length = 0;
};
// The handshake state could not be built from the keys given.
struct Noise {
  std::string description;
};
}  // namespace channel_error
using ChannelError = std::variant<channel_error::NotPaired, channel_error::HandshakeFailed,
                                  channel_error::TooLarge, channel_error::Noise>;

namespace link_error {
struct Closed {};
struct HandshakeTimeout {};
struct Silent {};
// A message, or a whole exchange, took longer than its bound (see Deadlines).
struct MessageTimeout {};
struct ExchangeTimeout {};
struct NothingAnswered {
  std::string address;  // a.b.c.d:port or [v6]:port
};
struct Io {
  std::error_code error;
};
struct Channel {
  ChannelError error;
};
struct Wire {
  WireError error;
};
}  // namespace link_error
using LinkError = std::variant<link_error::Closed, link_error::HandshakeTimeout, link_error::Silent,
                               link_error::MessageTimeout, link_error::ExchangeTimeout,
                               link_error::NothingAnswered, link_error::Io, link_error::Channel,
                               link_error::Wire>;

namespace sync_error {
struct Link {
  LinkError error;
};
// The other device sent what this one cannot take: a message that does not decode, another
// protocol version, or a variant the step does not expect.
struct Unexpected {
  std::string text;
};
// A failure on this device; the text alone is shown.
struct Local {
  std::string text;
};
}  // namespace sync_error
using SyncError = std::variant<sync_error::Link, sync_error::Unexpected, sync_error::Local>;

std::string error_text(const WireError& error);
std::string error_text(const ChannelError& error);
std::string error_text(const LinkError& error);
std::string error_text(const SyncError& error);

}  // namespace tsl::sync
