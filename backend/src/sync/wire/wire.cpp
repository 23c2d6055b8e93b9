// Cutting messages into encrypted pieces and joining them again.
#include "sync/wire/wire.h"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "base/bytes.h"

namespace tsl::sync {

namespace {

constexpr std::uint8_t kLastPiece = 0;
constexpr std::uint8_t kMorePieces = 1;
// From 1 MiB of received JSON on, recv_message asks the heap to give memory back; for smaller
// messages the call would cost more than it returns.
constexpr std::size_t kLargeMessage = std::size_t{1} << 20;

std::uint32_t version_of(const Message& message) {
  // One lambda serves all alternatives, so each of them needs a member v of a type that matches
  // the others.
  return std::visit([](const auto& variant) { return variant.v; }, message);
}

}  // namespace

std::vector<Piece> split_message(std::span<const std::uint8_t> bytes) {
  std::vector<Piece> pieces;
  // Enough room for all pieces without growing. At an exact multiple of the slice size it is one
  // more than needed.
  pieces.reserve(bytes.size() / kMaxPieceSlice + 1);
  while (bytes.size() > kMaxPieceSlice) {
    pieces.push_back(Piece{true, bytes.first(kMaxPieceSlice)});
    bytes = bytes.subspan(kMaxPieceSlice);
  }
  // The one piece with more unset is added last and unconditionally, so even an empty message
  // produces a frame.
  pieces.push_back(Piece{false, bytes});
  return pieces;
}

asio::awaitable<Result<void, LinkError>> send_bytes(SecureChannel& channel,
                                                     std::span<const std::uint8_t> bytes) {
  // One buffer for every frame: the piece is laid out behind the header and encrypted in place.
  SecureBytes frame(kFrameHeaderBytes + kMaxFrameBody);
  // The slices point into the caller's bytes and are read again after each suspension, so those
  // bytes must stay alive and unchanged until the coroutine is done.
  for (const Piece& piece : split_message(bytes)) {
    const std::span<std::uint8_t> body =
        frame.span().subspan(kFrameHeaderBytes, 1 + piece.slice.size() + kTagBytes);
    // Flag and slice are written afresh each round because encryption has replaced the previous
    // plaintext in the same buffer.
    body[0] = piece.more ? kMorePieces : kLastPiece;
    std::copy(piece.slice.begin(), piece.slice.end(), body.begin() + 1);
    if (auto sealed = channel_encrypt_in_place(channel.transport(), body); !sealed) {
      co_return link_error::Channel{std::move(sealed).error()};
    }
    // The span now takes in the header room in front of the body, which has not been filled here.
    const auto whole = frame.span().first(kFrameHeaderBytes + body.size());
    if (auto sent = co_await write_frame_in_place(channel.stream(), whole); !sent) co_return sent;
  }
  co_return Result<void, LinkError>{};
}

asio::awaitable<Result<SecureBytes, LinkError>> recv_bytes(SecureChannel& channel) {
  // The joined message may hold note texts: it lives in storage that wipes itself.
  SecureBytes joined;
  SecureBytes opened(kMaxTransportPlaintext);
  FramedStream& stream = channel.stream();
  stream.begin_message();
  // Pairs begin_message with end_message on each way out: the last piece, an error return, or the
  // coroutine being destroyed while it waits for a frame.
  const struct Ended {
    FramedStream& stream;
    ~Ended() { stream.end_message(); }
  } ended{stream};
  while (true) {
    auto frame = co_await read_frame_in_place(stream);
    if (!frame) co_return frame.error();
    auto piece = channel_decrypt_into(channel.transport(), *frame, opened);
    // Whatever the decryption reports, the caller gets this one error.
    if (!piece) co_return link_error::Channel{channel_error::HandshakeFailed{}};
    if (piece->empty()) co_return link_error::Wire{wire_error::Malformed{wire_error::kEmptyPiece}};
    const std::uint64_t total = joined.size() + piece->size() - 1;
    if (total > kMaxMessageBytes) co_return link_error::Wire{wire_error::MessageTooLarge{total}};
    // Copied out before the next round, which decrypts into the same buffer again. The flag byte
    // is left behind.
    joined.append(piece->subspan(1));
    const std::uint8_t flag = (*piece)[0];
    if (flag == kLastPiece) co_return joined;
    if (flag != kMorePieces) {
      co_return link_error::Wire{wire_error::Malformed{wire_error::kUnknownFlag}};
    }
  }
}

asio::awaitable<Result<void, SyncError>> send_message(SecureChannel& channel,
                                                       const Message& message) {
  std::string text = write_message(message);
  auto sent = co_await send_bytes(channel, bytes_of(text));
  wipe(text);
  if (!sent) co_return sync_error::Link{std::move(sent).error()};
  co_return Result<void, SyncError>{};
}

asio::awaitable<Result<Message, SyncError>> recv_message(SecureChannel& channel) {
  auto bytes = co_await recv_bytes(channel);
  if (!bytes) {
    Result<Message, SyncError> failed = sync_error::Link{std::move(bytes).error()};
    co_return failed;
  }
  // Read now, because the buffer is replaced by an empty one before the trim.
  const bool large = bytes->size() >= kLargeMessage;
  auto message = message_from_json(bytes->view());
  *bytes = SecureBytes{};
  // The joined buffer grew by doubling; the heap gives its pages back rather than keep them.
  if (large) malloc_trim(0);
  // Tested only after the buffer has been released, so a message that does not parse frees its
  // memory as well.
  if (!message) co_return sync_error::Unexpected{message.error()};
  // The version is known only once the whole message is decoded, so a parse error is reported
  // ahead of a version difference.
  if (const std::uint32_t version = version_of(*message); version != kProtocolVersion) {
    co_return sync_error::Unexpected{fmt::format(
        "the other device runs a different Tessaline version (its sync protocol is {}, this one "
        "uses {}); update both to the same version",
        version, kProtocolVersion)};
  }
  co_return std::move(*message);
}

}  // namespace tsl::sync
