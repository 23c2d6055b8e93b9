// The fault relay: one pump per direction, each taking whole frames by their length prefix.
#include "fault_relay.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <array>
#include <cstdint>

namespace tsl::sync::testing {

namespace {

constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);
// Past this a stream is no longer one of frames; the relay then stops reading it.
constexpr std::uint32_t kLargestBody = 65535;

void put_be32(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value >> 24);
  bytes[1] = static_cast<std::uint8_t>(value >> 16);
  bytes[2] = static_cast<std::uint8_t>(value >> 8);
  bytes[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t be32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
         std::uint32_t{bytes[3]};
}

// What a closing peer does to the other end: no more bytes, and the reads there see the end.
void close_toward(asio::ip::tcp::socket& socket) {
  std::error_code ignored;
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
}

}  // namespace

FaultRelay::FaultRelay(asio::ip::tcp::socket initiator, asio::ip::tcp::socket responder, FaultPlan plan)
    : initiator_(std::move(initiator)), responder_(std::move(responder)), plan_(std::move(plan)) {}

asio::awaitable<std::size_t> FaultRelay::run() {
  using namespace asio::experimental::awaitable_operators;
  co_await (pump(initiator_, responder_, Toward::Responder) && pump(responder_, initiator_, Toward::Initiator));
  // Both ends have closed, so nothing unread is left behind to turn the close into a reset.
  std::error_code ignored;
  initiator_.close(ignored);
  responder_.close(ignored);
  co_return frames_.size();
}

void FaultRelay::cut() {
  holding_ = true;
  close_toward(initiator_);
  close_toward(responder_);
}

asio::awaitable<void> FaultRelay::pump(asio::ip::tcp::socket& from, asio::ip::tcp::socket& to, Toward toward) {
  std::vector<std::uint8_t> frame;
  bool to_gone = false;  // the end this pump writes to has closed: the rest is read and dropped
  while (true) {
    std::array<std::uint8_t, 4> header{};
    auto [header_error, header_read] = co_await asio::async_read(from, asio::buffer(header), kTuple);
    if (header_error) break;
    const std::uint32_t length = be32(header.data());
    if (length > kLargestBody) break;
    frame.resize(header.size() + length);
    std::copy(header.begin(), header.end(), frame.begin());
    auto [body_error, body_read] =
        co_await asio::async_read(from, asio::buffer(frame.data() + header.size(), length), kTuple);
    if (body_error) break;
    frames_.push_back(toward);
    const std::size_t number = frames_.size();
    if (holding_ || to_gone) continue;
    if ((plan_.fault == Fault::Drop || plan_.fault == Fault::Stall) && number > plan_.frame) {
      if (plan_.fault == Fault::Drop) {
        cut();
      } else {
        holding_ = true;
      }
      continue;
    }
    if (number == plan_.frame && plan_.fault == Fault::FlipByte && length > 0) {
      frame[header.size() + length / 2] ^= 0x20;
    }
    if (number == plan_.frame && plan_.fault == Fault::Oversize) put_be32(frame.data(), kOversizeLength);
    auto [write_error, written] = co_await asio::async_write(to, asio::buffer(frame), kTuple);
    if (write_error) {
      to_gone = true;
      continue;
    }
    if (plan_.passed) plan_.passed(number, toward);
  }
  // A stalled network hands on nothing, not even a close: the other end waits out its deadline.
  if (!(holding_ && plan_.fault == Fault::Stall)) close_toward(to);
}

}  // namespace tsl::sync::testing
