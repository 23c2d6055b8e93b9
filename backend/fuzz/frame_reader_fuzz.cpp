// Any bytes a connection brings: the frame reader never crashes, hands out no frame over the
// limit, and ends with the connection's close or a refused frame, having taken the frames that
// came whole before it.
#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "sync/channel/framing.h"

namespace {

constexpr std::size_t kMaxInput = 131072;

// The frames whole in `input`, by the format's own rule, for the reader to match.
std::size_t whole_frames(std::span<const std::uint8_t> input) {
  std::size_t frames = 0;
  while (input.size() >= 4) {
    const std::uint32_t length = std::uint32_t{input[0]} << 24 | std::uint32_t{input[1]} << 16 |
                                 std::uint32_t{input[2]} << 8 | std::uint32_t{input[3]};
    if (length > tsl::sync::kMaxFrameBody || input.size() - 4 < length) break;
    input = input.subspan(4 + length);
    ++frames;
  }
  return frames;
}

asio::awaitable<void> read_all(tsl::sync::FramedStream& stream, std::size_t expected) {
  std::size_t frames = 0;
  for (;;) {
    auto frame = co_await tsl::sync::read_frame_in_place(stream);
    if (!frame) {
      const bool closed = std::holds_alternative<tsl::sync::link_error::Closed>(frame.error());
      const bool refused = std::holds_alternative<tsl::sync::link_error::Wire>(frame.error());
      if (!closed && !refused) std::abort();
      break;
    }
    if (frame->size() > tsl::sync::kMaxFrameBody) std::abort();
    ++frames;
  }
  if (frames != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Written whole before the reading starts, so no more than the pair's buffer holds.
  if (size > kMaxInput) return 0;
  // A socket pair of the local kind stands in for a connection: no port is used up per input.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(ends[1], data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  ::close(ends[1]);
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.assign(asio::ip::tcp::v4(), ends[0]);
  tsl::sync::FramedStream stream(std::move(socket));
  asio::co_spawn(io, read_all(stream, whole_frames({data, size})), asio::detached);
  io.run();
  return 0;
}
