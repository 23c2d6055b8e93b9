#pragma once
// Frames on a TCP stream: a 4-byte big-endian length of at most 65535, then that many bytes. A
// FramedStream keeps the bytes received past the last frame for the next read, so it belongs to
// one connection and one task; reads and writes never overlap. The handshake and pairing use it
// on the plain connection (the "raw" names); the secure channel owns one for its whole life.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "base/outcome.h"
#include "sync/channel/deadlines.h"
#include "sync/channel/link_errors.h"

namespace tsl::sync {

inline constexpr std::size_t kFrameHeaderBytes = 4;
inline constexpr std::size_t kReadChunk = 16384;

class FramedStream {
 public:
  // Each read of the stream waits at most `read_deadline` for bytes (then Silent). The socket is
  // put in non-blocking mode: bytes already waiting are taken without arming the deadline.
  explicit FramedStream(asio::ip::tcp::socket socket,
                        std::chrono::milliseconds read_deadline = Deadlines{}.read);

  asio::ip::tcp::socket& socket() { return socket_; }

 private:
  friend asio::awaitable<Outcome<std::span<const std::uint8_t>, LinkError>> read_frame_in_place(
      FramedStream&);

  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  std::chrono::milliseconds read_deadline_;
  // Received bytes not yet taken as frames: always less than one frame and its header, plus the
  // room for one read.
  std::vector<std::uint8_t> pending_;
  std::size_t filled_ = 0;
  std::size_t taken_ = 0;  // the frame last read in place, dropped at the next read
};

// The next frame's body where it lies in the stream's buffer, valid until the next read of the
// stream: for a reader that decrypts it in place. Errors as read_frame's.
asio::awaitable<Outcome<std::span<const std::uint8_t>, LinkError>> read_frame_in_place(
    FramedStream& stream);
// One frame's body. Wire FrameTooLarge as soon as a header claims more than 65535 (the body is
// not awaited); Closed when the stream ends, also mid-frame; Silent when a read waits past the
// deadline; Io for any other read failure.
asio::awaitable<Outcome<std::vector<std::uint8_t>, LinkError>> read_frame(FramedStream& stream);
// The header and the body in one write, continued after partial writes; a body over 65535 is
// refused (Wire FrameTooLarge) before anything is written. Writes have no deadline.
asio::awaitable<Outcome<void, LinkError>> write_frame(FramedStream& stream,
                                                      std::span<const std::uint8_t> body);

// The same for a body built in place: `frame` is four bytes left for the header, then the body,
// so that the frame goes out from that one buffer without another copy.
asio::awaitable<Outcome<void, LinkError>> write_frame_in_place(FramedStream& stream,
                                                               std::span<std::uint8_t> frame);

// The same operations under the names the handshake and pairing use, before any channel exists.
inline asio::awaitable<Outcome<std::vector<std::uint8_t>, LinkError>> read_raw_frame(
    FramedStream& stream) {
  return read_frame(stream);
}
inline asio::awaitable<Outcome<void, LinkError>> write_raw_frame(
    FramedStream& stream, std::span<const std::uint8_t> body) {
  return write_frame(stream, body);
}

}  // namespace tsl::sync
