// Cutting messages into encrypted pieces and joining them again.
#include "sync/wire.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/bytes.h"

namespace tsl::sync {

namespace {

// The flag travels as the first plaintext byte of each piece, so it is encrypted along with the
// slice. The receiver accepts only these two values.
constexpr std::uint8_t kLastPiece = 0;
constexpr std::uint8_t kMorePieces = 1;
constexpr std::size_t kFirstCapacity = 65536;

// The joined plaintext of a message; it may hold note texts, so storage it outgrows is wiped
// before it is released.
class JoinedMessage {
 public:
  // The bytes joined so far. The buffer's own size is its capacity here and is usually larger.
  std::size_t size() const { return used_; }

  void append(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (used_ + bytes.size() > buffer_.size()) {
      // Doubling keeps the number of copies small for long messages. A first append of 100 bytes
      // allocates 65,536; if a later one brings the total to 65,537, the new buffer holds 131,072.
      SecureBytes larger(std::max({used_ + bytes.size(), 2 * buffer_.size(), kFirstCapacity}));
      // Before the first append there is nothing to copy and the old buffer may have no storage,
      // which memcpy must not be given even for zero bytes.
      if (used_ > 0) std::memcpy(larger.data(), buffer_.data(), used_);
      buffer_ = std::move(larger);
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  // Cuts the spare capacity off, so the caller sees exactly the joined bytes. It takes an expiring
  // object because the buffer is moved out and used_ no longer matches it.
  SecureBytes take() && {
    buffer_.truncate(used_);
    return std::move(buffer_);
  }

 private:
  SecureBytes buffer_;
  std::size_t used_ = 0;
};

std::uint32_t version_of(const Message& message) {
  return std::visit([](const auto& variant) { return variant.v; }, message);
}

}  // namespace

std::vector<Piece> split_message(std::span<const std::uint8_t> bytes) {
  std::vector<Piece> pieces;
  pieces.reserve(bytes.size() / kMaxPieceSlice + 1);
  // The comparison is strict, so a message of exactly two slices gives two pieces and no empty
  // third. An empty message still gives one empty last piece, which tells the receiver that it has
  // ended. The slices are views: the caller's bytes must outlive them.
  while (bytes.size() > kMaxPieceSlice) {
    pieces.push_back(Piece{true, bytes.first(kMaxPieceSlice)});
    bytes = bytes.subspan(kMaxPieceSlice);
  }
  pieces.push_back(Piece{false, bytes});
  return pieces;
}

asio::awaitable<Outcome<void, LinkError>> send_bytes(SecureChannel& channel,
                                                     std::span<const std::uint8_t> bytes) {
  SecureBytes plaintext(1 + kMaxPieceSlice);
  for (const Piece& piece : split_message(bytes)) {
    plaintext.data()[0] = piece.more ? kMorePieces : kLastPiece;
    std::copy(piece.slice.begin(), piece.slice.end(), plaintext.data() + 1);
    auto ciphertext =
        channel_encrypt(channel.transport(), plaintext.view().first(1 + piece.slice.size()));
    if (!ciphertext) co_return link_error::Channel{std::move(ciphertext).error()};
    if (auto sent = co_await write_frame(channel.stream(), *ciphertext); !sent) co_return sent;
  }
  co_return Outcome<void, LinkError>{};
}

asio::awaitable<Outcome<SecureBytes, LinkError>> recv_bytes(SecureChannel& channel) {
  JoinedMessage joined;
  while (true) {
    auto frame = co_await read_frame(channel.stream());
    if (!frame) co_return std::move(frame).error();
    auto piece = channel_decrypt(channel.transport(), *frame);
    if (!piece) co_return link_error::Channel{channel_error::HandshakeFailed{}};
    // A piece needs at least its flag byte, or the subtraction below would wrap and reading byte 0
    // would run past the end.
    if (piece->empty()) co_return link_error::Wire{wire_error::Malformed{wire_error::kEmptyPiece}};
    const std::uint64_t total = joined.size() + piece->size() - 1;
    // Checked before the append, so a message over the limit never makes the buffer grow beyond
    // it.
    if (total > kMaxMessageBytes) co_return link_error::Wire{wire_error::MessageTooLarge{total}};
    joined.append(piece->view().subspan(1));
    const std::uint8_t flag = piece->view()[0];
    if (flag == kLastPiece) co_return std::move(joined).take();
    if (flag != kMorePieces) {
      co_return link_error::Wire{wire_error::Malformed{wire_error::kUnknownFlag}};
    }
  }
}

asio::awaitable<Outcome<void, SyncError>> send_message(SecureChannel& channel,
                                                       const Message& message) {
  std::string text = write_message(message);
  auto sent = co_await send_bytes(channel, bytes_of(text));
  // Wiped before the result is looked at, so that the failure path leaves no plain JSON behind
  // either.
  wipe(text);
  if (!sent) co_return sync_error::Link{std::move(sent).error()};
  co_return Outcome<void, SyncError>{};
}

asio::awaitable<Outcome<Message, SyncError>> recv_message(SecureChannel& channel) {
  auto bytes = co_await recv_bytes(channel);
  if (!bytes) co_return sync_error::Link{std::move(bytes).error()};
  auto message = message_from_json(bytes->view());
  if (!message) co_return sync_error::Unexpected{message.error()};
  if (const std::uint32_t version = version_of(*message); version != kProtocolVersion) {
    co_return sync_error::Unexpected{fmt::format(
        "the other device runs a different Tessaline version (its sync protocol is {}, this one "
        "uses {}); update both to the same version",
        version, kProtocolVersion)};
  }
  co_return std::move(*message);
}

}  // namespace tsl::sync
