#pragma once
// Frames on a TCP stream: a 4-byte big-endian length of at most 65535, then that many bytes. A
// FramedStream keeps the bytes received past the last frame for the next read, so it belongs to
// one connection and one strand; one read and one write may be under way at once, never two of
// either. The handshake and pairing use it
// on the plain connection (the "raw" names); the secure channel owns one for its whole life.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"
#include "sync/channel/deadlines.h"
#include "sync/channel/link_errors.h"

namespace tsl::sync {

inline constexpr std::size_t kFrameHeaderBytes = 4;
inline constexpr std::size_t kReadChunk = 16384;

class FramedStream {
 public:
  // Each read of the stream waits at most `read_deadline` for bytes (then Silent), and so does
  // each write for the other end to take its bytes. The socket is put in non-blocking mode:
  // bytes already waiting are taken without arming the deadline, and its writes go out at once
  // (no_delay), on both ends of every sync and pairing connection. `message_deadline` is the
  // bound of begin_message.
  explicit FramedStream(asio::ip::tcp::socket socket,
                        std::chrono::milliseconds read_deadline = Deadlines{}.read,
                        std::chrono::milliseconds message_deadline = Deadlines{}.message);

  asio::ip::tcp::socket& socket() { return socket_; }

  // The frames read from now until end_message come within the message bound, which grows with
  // the bytes they bring (see Deadlines); past it a read fails with MessageTimeout.
  void begin_message();
  void end_message() { message_.reset(); }
  // Every read and write from now on comes within `base`, grown by the bytes credited; past it
  // they fail with ExchangeTimeout. Only what both devices agreed on is credited (the notes and
  // images asked for, as they come and go), so a peer that sends what was not asked for, or
  // pads its messages, cannot stretch the run.
  void bound_exchange(std::chrono::milliseconds base);
  void credit_exchange(std::uint64_t bytes) {
    if (exchange_) exchange_->bytes += bytes;
  }

 private:
  friend asio::awaitable<Result<std::span<const std::uint8_t>, LinkError>> read_frame_in_place(
      FramedStream&);
  friend asio::awaitable<Result<void, LinkError>> write_frame_in_place(FramedStream&,
                                                                         std::span<std::uint8_t>);

  struct Bound {
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds base;
    std::uint64_t bytes = 0;
    std::chrono::steady_clock::time_point until() const;
  };
  // The earliest end among the read deadline from now and the bounds, with its error.
  std::pair<std::chrono::steady_clock::time_point, LinkError> next_end(bool reading) const;
  void moved(std::size_t bytes);

  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  asio::steady_timer write_timer_;
  std::chrono::milliseconds read_deadline_;
  std::chrono::milliseconds message_deadline_;
  std::optional<Bound> message_;
  std::optional<Bound> exchange_;
  // Received bytes not yet taken as frames: always less than one frame and its header, plus the
  // room for one read.
  std::vector<std::uint8_t> pending_;
  std::size_t filled_ = 0;
  std::size_t taken_ = 0;  // the frame last read in place, dropped at the next read
};

// The next frame's body where it lies in the stream's buffer, valid until the next read of the
// stream: for a reader that decrypts it in place. Errors as read_frame's.
asio::awaitable<Result<std::span<const std::uint8_t>, LinkError>> read_frame_in_place(
    FramedStream& stream);
// One frame's body. Wire FrameTooLarge as soon as a header claims more than 65535 (the body is
// not awaited); Closed when the stream ends, also mid-frame; Silent when a read waits past the
// deadline; Io for any other read failure.
asio::awaitable<Result<std::vector<std::uint8_t>, LinkError>> read_frame(FramedStream& stream);
// The header and the body in one write, continued after partial writes; a body over 65535 is
// refused (Wire FrameTooLarge) before anything is written. Silent when the other end takes no
// bytes within the read deadline, ExchangeTimeout past the exchange's bound.
asio::awaitable<Result<void, LinkError>> write_frame(FramedStream& stream,
                                                      std::span<const std::uint8_t> body);

// The same for a body built in place: `frame` is four bytes left for the header, then the body,
// so that the frame goes out from that one buffer without another copy.
asio::awaitable<Result<void, LinkError>> write_frame_in_place(FramedStream& stream,
                                                               std::span<std::uint8_t> frame);

// The same operations under the names the handshake and pairing use, before any channel exists.
inline asio::awaitable<Result<std::vector<std::uint8_t>, LinkError>> read_raw_frame(
    FramedStream& stream) {
  return read_frame(stream);
}
inline asio::awaitable<Result<void, LinkError>> write_raw_frame(
    FramedStream& stream, std::span<const std::uint8_t> body) {
  return write_frame(stream, body);
}

}  // namespace tsl::sync
