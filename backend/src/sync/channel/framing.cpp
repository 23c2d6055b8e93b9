// Frame reading with its per-read deadline, and frame writing.
#include "sync/channel/framing.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cstring>

namespace tsl::sync {

namespace {

// Each byte is widened to 32 bits before its shift, since a plain byte promotes to int and a first
// byte of 0x80 or more would reach the sign bit. The bytes 00 00 01 02 give 258. The caller must
// hold four bytes.
std::uint32_t be32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

}  // namespace

// The buffer gets its full size here and keeps it: a read starts only with less than a whole frame
// pending, so header, largest body and one chunk fit without a resize that would move the bytes
// under a view handed out.
FramedStream::FramedStream(asio::ip::tcp::socket socket, std::chrono::milliseconds read_deadline,
                           std::chrono::milliseconds message_deadline)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      write_timer_(socket_.get_executor()),
      read_deadline_(read_deadline),
      message_deadline_(message_deadline),
      pending_(kFrameHeaderBytes + kMaxFrameBody + kReadChunk) {
  std::error_code ignored;  // a socket that refuses only costs the faster path
  socket_.non_blocking(true, ignored);
  // Most messages wait for their answer before the next goes: without this every small last frame
  // would wait out the other end's delayed acknowledgement.
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
}

std::chrono::steady_clock::time_point FramedStream::Bound::until() const {
  // The shift counts whole MiB only: 3.5 MiB moved under a base of 60 s adds 3 times 4 s, so the
  // bound lies 72 s after the start.
  const auto grown = kMillisecondsPerMebibyte * static_cast<std::int64_t>(bytes >> 20);
  return start + base + grown;
}

void FramedStream::begin_message() { message_ = Bound{std::chrono::steady_clock::now(), message_deadline_}; }

// Calling this again starts a new bound from now with nothing credited.
void FramedStream::bound_exchange(std::chrono::milliseconds base) {
  exchange_ = Bound{std::chrono::steady_clock::now(), base};
}

std::pair<std::chrono::steady_clock::time_point, LinkError> FramedStream::next_end(bool reading) const {
  std::pair<std::chrono::steady_clock::time_point, LinkError> end{std::chrono::steady_clock::now() + read_deadline_,
                                                                   link_error::Silent{}};
  // The message bound holds for reads alone. On a tie the earlier candidate stays, so a bound that
  // falls exactly on the read deadline is reported as Silent.
  if (reading && message_ && message_->until() < end.first) end = {message_->until(), link_error::MessageTimeout{}};
  if (exchange_ && exchange_->until() < end.first) end = {exchange_->until(), link_error::ExchangeTimeout{}};
  return end;
}

void FramedStream::moved(std::size_t bytes) {
  if (message_) message_->bytes += bytes;
}

asio::awaitable<Result<std::span<const std::uint8_t>, LinkError>> read_frame_in_place(
    FramedStream& stream) {
  std::uint8_t* const buffer = stream.pending_.data();
  // The frame handed out last is dropped only here, not when it was returned, which is what keeps
  // its view valid between two reads.
  if (stream.taken_ > 0) {
    // The bytes after the frame handed out last move to the front.
    std::memmove(buffer, buffer + stream.taken_, stream.filled_ - stream.taken_);
    stream.filled_ -= stream.taken_;
    stream.taken_ = 0;
  }
  while (true) {
    // Worked out afresh on each pass, so the read deadline restarts after every chunk, while the
    // message and exchange bounds keep their start and still stop a peer that trickles bytes.
    auto [end, ended] = stream.next_end(true);
    // Reads that find bytes waiting never arm the timer, so this check is what holds a steady
    // stream to its bounds. It also comes before a frame that is already buffered is handed out.
    if (end <= std::chrono::steady_clock::now()) co_return ended;
    if (stream.filled_ >= kFrameHeaderBytes) {
      const std::uint32_t length = be32(buffer);
      // Must precede the wait for the body: a larger length could never fit the buffer, and the
      // reads would run past its end.
      if (length > kMaxFrameBody) co_return link_error::Wire{wire_error::FrameTooLarge{length}};
      const std::size_t whole = kFrameHeaderBytes + length;
      if (stream.filled_ >= whole) {
        stream.taken_ = whole;
        co_return std::span<const std::uint8_t>(buffer + kFrameHeaderBytes, length);
      }
    }
    // Less than a whole frame is buffered, so there is always room for one more read.
    const auto room = asio::buffer(buffer + stream.filled_, kReadChunk);
    std::error_code read_error;
    std::size_t received = stream.socket_.read_some(room, read_error);
    if (read_error == asio::error::would_block) {
      // Nothing waiting: this read is the one the deadlines bound.
      stream.timer_.expires_at(end);
      auto [order, waited_error, waited, timer_error] =
          co_await asio::experimental::make_parallel_group(
              stream.socket_.async_read_some(room, asio::experimental::deferred),
              stream.timer_.async_wait(asio::experimental::deferred))
              .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
      // The order lists the operations as they finished: 0 is the read, 1 the timer.
      if (order[0] == 1) {
        // The timer ran out; one that was cancelled instead means the read itself was called off.
        if (!timer_error) co_return ended;
        co_return link_error::Io{timer_error};
      }
      // From here a read that waited is handled like one that found its bytes at once.
      read_error = waited_error;
      received = waited;
    }
    if (read_error == asio::error::eof) co_return link_error::Closed{};
    if (read_error) co_return link_error::Io{read_error};
    stream.filled_ += received;
    stream.moved(received);
  }
}

asio::awaitable<Result<std::vector<std::uint8_t>, LinkError>> read_frame(FramedStream& stream) {
  auto body = co_await read_frame_in_place(stream);
  if (!body) co_return body.error();
  // Copied out, because the view lasts only until the next read.
  co_return std::vector<std::uint8_t>(body->begin(), body->end());
}

asio::awaitable<Result<void, LinkError>> write_frame_in_place(FramedStream& stream,
                                                               std::span<std::uint8_t> frame) {
  // The subtraction is unsigned: a buffer of 3 bytes wraps to a huge length and is refused below,
  // before the header bytes are touched.
  const std::size_t length = frame.size() - kFrameHeaderBytes;
  if (length > kMaxFrameBody) co_return link_error::Wire{wire_error::FrameTooLarge{length}};
  frame[0] = static_cast<std::uint8_t>(length >> 24);
  frame[1] = static_cast<std::uint8_t>(length >> 16);
  frame[2] = static_cast<std::uint8_t>(length >> 8);
  frame[3] = static_cast<std::uint8_t>(length);
  auto [end, ended] = stream.next_end(false);
  if (end <= std::chrono::steady_clock::now()) co_return ended;
  // A timer of its own, because setting an expiry cancels the waits pending on that timer: sharing
  // one would make a write end a read under way with Io.
  stream.write_timer_.expires_at(end);
  auto [order, error, written, timer_error] =
      co_await asio::experimental::make_parallel_group(
          asio::async_write(stream.socket(), asio::buffer(frame.data(), frame.size()), asio::experimental::deferred),
          stream.write_timer_.async_wait(asio::experimental::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  // Part of the frame may already be out by now, so no further frame can follow on this stream:
  // the other end would take its header for the rest of this body.
  if (order[0] == 1) {
    if (!timer_error) co_return ended;
    co_return link_error::Io{timer_error};
  }
  if (error) co_return link_error::Io{error};
  co_return Result<void, LinkError>{};
}

asio::awaitable<Result<void, LinkError>> write_frame(FramedStream& stream,
                                                      std::span<const std::uint8_t> body) {
  if (body.size() > kMaxFrameBody) co_return link_error::Wire{wire_error::FrameTooLarge{body.size()}};
  std::vector<std::uint8_t> frame(kFrameHeaderBytes + body.size());
  std::copy(body.begin(), body.end(), frame.begin() + kFrameHeaderBytes);
  // Awaited here rather than passed on, so that the buffer lives in this coroutine until the write
  // has ended.
  co_return co_await write_frame_in_place(stream, frame);
}

}  // namespace tsl::sync
