// Any sequence of pieces a paired device can send: joining them never crashes, never holds more
// than the message limit, and ends as the pieces' own rule says: the joined message at the last
// piece, or the fault of the first piece that breaks the rule, or the close when they stop short.
//
// The input describes the pieces, three bytes each, so that a few kilobytes reach the 64 MiB
// limit: a flag byte and a big-endian length. Flag 0xEE sends an empty piece and 0xEF a frame that
// does not decrypt; any other flag is sent with that many bytes behind it (at most a slice).
#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "sync/channel/channel.h"
#include "sync/wire/wire.h"

namespace {

using namespace tsl::sync;

constexpr std::uint8_t kEmptyPiece = 0xEE;
constexpr std::uint8_t kBrokenFrame = 0xEF;
constexpr std::array<std::uint8_t, 32> kKey = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                               7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};

struct PieceSpec {
  std::uint8_t flag;
  std::size_t length;
};

std::vector<PieceSpec> pieces_of(std::span<const std::uint8_t> input) {
  std::vector<PieceSpec> pieces;
  for (; input.size() >= 3; input = input.subspan(3)) {
    const std::size_t length = std::size_t{input[1]} << 8 | input[2];
    pieces.push_back(PieceSpec{input[0], std::min(length, kMaxPieceSlice)});
  }
  return pieces;
}

// What joining must end with, by the rule alone.
enum class Ending { Joined, Closed, Broken, Empty, TooLarge, UnknownFlag };
struct Expected {
  Ending ending;
  std::size_t joined = 0;  // bytes, for Joined
  std::size_t sent = 0;    // the pieces the reader takes before it ends
};

Expected expected_of(std::span<const PieceSpec> pieces) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const PieceSpec& piece = pieces[i];
    if (piece.flag == kBrokenFrame) return {Ending::Broken, 0, i + 1};
    if (piece.flag == kEmptyPiece) return {Ending::Empty, 0, i + 1};
    total += piece.length;
    if (total > kMaxMessageBytes) return {Ending::TooLarge, 0, i + 1};
    if (piece.flag == 0) return {Ending::Joined, total, i + 1};
    if (piece.flag != 1) return {Ending::UnknownFlag, 0, i + 1};
  }
  return {Ending::Closed, 0, pieces.size()};
}

Ending ending_of(const LinkError& error) {
  if (std::holds_alternative<link_error::Closed>(error)) return Ending::Closed;
  if (std::holds_alternative<link_error::Channel>(error)) return Ending::Broken;
  const auto* link = std::get_if<link_error::Wire>(&error);
  if (link == nullptr) std::abort();
  if (std::holds_alternative<wire_error::MessageTooLarge>(link->error)) return Ending::TooLarge;
  const auto* malformed = std::get_if<wire_error::Malformed>(&link->error);
  if (malformed == nullptr) std::abort();
  return malformed->detail == wire_error::kEmptyPiece ? Ending::Empty : Ending::UnknownFlag;
}

asio::awaitable<void> send_pieces(FramedStream& stream, std::vector<PieceSpec> pieces) {
  CipherState cipher(kKey);
  std::vector<std::uint8_t> plaintext;
  std::vector<std::uint8_t> frame;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const PieceSpec& piece = pieces[i];
    if (piece.flag == kBrokenFrame) {
      frame.assign(piece.length + kTagBytes, 0x5A);
    } else {
      plaintext.clear();
      if (piece.flag != kEmptyPiece) {
        plaintext.push_back(piece.flag);
        plaintext.resize(1 + piece.length, static_cast<std::uint8_t>(i));
      }
      frame.resize(plaintext.size() + kTagBytes);
      if (!cipher.encrypt_with_ad({}, plaintext, frame)) std::abort();
    }
    // The reader may have ended and closed its end: the rest goes nowhere.
    if (!co_await write_frame(stream, frame)) break;
  }
  stream.socket().close();
}

asio::awaitable<void> join(SecureChannel& channel, Expected expected) {
  auto joined = co_await recv_bytes(channel);
  channel.stream().socket().close();
  if (joined) {
    if (expected.ending != Ending::Joined || joined->size() != expected.joined) std::abort();
  } else if (ending_of(joined.error()) != expected.ending) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::signal(SIGPIPE, SIG_IGN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<PieceSpec> pieces = pieces_of({data, size});
  const Expected expected = expected_of(pieces);
  // A socket pair of the local kind stands in for the connection: no port is used up per input.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
  asio::io_context io;
  asio::ip::tcp::socket receiving(io);
  receiving.assign(asio::ip::tcp::v4(), ends[0]);
  asio::ip::tcp::socket sending(io);
  sending.assign(asio::ip::tcp::v4(), ends[1]);
  SecureChannel channel(FramedStream(std::move(receiving)), TransportState{CipherState(), CipherState(kKey)},
                        tsl::PeerId{});
  FramedStream sender(std::move(sending));
  asio::co_spawn(io, join(channel, expected), asio::detached);
  asio::co_spawn(io, send_pieces(sender, std::vector<PieceSpec>(pieces.begin(), pieces.begin() + expected.sent)),
                 asio::detached);
  io.run();
  return 0;
}
