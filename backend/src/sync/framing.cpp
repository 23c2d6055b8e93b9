// Frame reading with its per-read deadline, and frame writing.
#include "sync/framing.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cstring>

namespace tsl::sync {

namespace {

// Reads the most significant byte first, so 00 00 01 02 gives 258. Each byte is widened to 32
// unsigned bits before its shift; a plain uint8_t would promote to int, where a shift by 24 can
// reach the sign bit.
std::uint32_t be32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

}  // namespace

// The timer takes its executor from the member `socket_`, as the parameter has been moved from by
// then. The buffer gets its full size here, and read_frame never grows it.
FramedStream::FramedStream(asio::ip::tcp::socket socket, std::chrono::milliseconds read_deadline)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      read_deadline_(read_deadline),
      pending_(kFrameHeaderBytes + kMaxFrameBody + kReadChunk) {}

// Bytes that arrive past the frame stay in `pending_`, whose start is a frame boundary on entry,
// so a call can return a frame without reading the socket.
asio::awaitable<Outcome<std::vector<std::uint8_t>, LinkError>> read_frame(FramedStream& stream) {
  std::uint8_t* const buffer = stream.pending_.data();
  while (true) {
    if (stream.filled_ >= kFrameHeaderBytes) {
      const std::uint32_t length = be32(buffer);
      // Refused before waiting for the body: the room for another read depends on no larger frame
      // being collected.
      if (length > kMaxFrameBody) co_return link_error::Wire{wire_error::FrameTooLarge{length}};
      const std::size_t whole = kFrameHeaderBytes + length;
      if (stream.filled_ >= whole) {
        std::vector<std::uint8_t> body(buffer + kFrameHeaderBytes, buffer + whole);
        // The two ranges can overlap, hence memmove: with 50 bytes buffered and a frame of 20, the
        // last 30 move down by 20.
        std::memmove(buffer, buffer + whole, stream.filled_ - whole);
        stream.filled_ -= whole;
        co_return body;
      }
    }
    // Less than a whole frame is buffered, so there is always room for one more read.
    stream.timer_.expires_after(stream.read_deadline_);
    // The first operation to finish cancels the other, and `order[0]` is its index: 0 for the
    // read, 1 for the timer. The deadline starts anew for each read, so a frame that comes in
    // pieces may take longer in total.
    auto [order, read_error, received, timer_error] =
        co_await asio::experimental::make_parallel_group(
            stream.socket_.async_read_some(asio::buffer(buffer + stream.filled_, kReadChunk),
                                           asio::experimental::deferred),
            stream.timer_.async_wait(asio::experimental::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    if (order[0] == 1) {
      // The timer ran out; one that was cancelled instead means the read itself was called off.
      if (!timer_error) co_return link_error::Silent{};
      co_return link_error::Io{timer_error};
    }
    if (read_error == asio::error::eof) co_return link_error::Closed{};
    if (read_error) co_return link_error::Io{read_error};
    stream.filled_ += received;
  }
}

// Header and body go out as one buffer held by the coroutine, so `body` is not needed once it has
// been copied. There is no deadline here, unlike in read_frame.
asio::awaitable<Outcome<void, LinkError>> write_frame(FramedStream& stream,
                                                      std::span<const std::uint8_t> body) {
  if (body.size() > kMaxFrameBody) co_return link_error::Wire{wire_error::FrameTooLarge{body.size()}};
  std::vector<std::uint8_t> frame(kFrameHeaderBytes + body.size());
  const auto length = static_cast<std::uint32_t>(body.size());
  frame[0] = static_cast<std::uint8_t>(length >> 24);
  frame[1] = static_cast<std::uint8_t>(length >> 16);
  frame[2] = static_cast<std::uint8_t>(length >> 8);
  frame[3] = static_cast<std::uint8_t>(length);
  std::copy(body.begin(), body.end(), frame.begin() + kFrameHeaderBytes);
  auto [error, written] = co_await asio::async_write(
      stream.socket(), asio::buffer(frame), asio::experimental::as_tuple(asio::use_awaitable));
  if (error) co_return link_error::Io{error};
  co_return Outcome<void, LinkError>{};
}

}  // namespace tsl::sync
