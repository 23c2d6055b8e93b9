#pragma once
// Whole wire messages over the secure channel. A message is serialized as compact JSON, cut into
// pieces (a continuation flag and at most 65518 bytes), and each piece travels as one encrypted
// frame; the receiver joins the pieces (at most 64 MiB in all), decodes the JSON and refuses any
// protocol version but this one. The exchanges above use only send_message and recv_message.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "base/secure.h"
#include "sync/channel/channel.h"
#include "sync/channel/link_errors.h"
#include "sync/wire/messages.h"

namespace tsl::sync {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::size_t kMaxPieceSlice = 65518;

// One piece: a view into the serialized bytes and whether another piece follows.
struct Piece {
  bool more = false;
  std::span<const std::uint8_t> slice;
};

// Full slices of 65518 bytes and a last one of 1 to 65518; an empty message is one empty piece.
std::vector<Piece> split_message(std::span<const std::uint8_t> bytes);

// The piece layer alone: serialized bytes out and back in. Every failure is the link's.
asio::awaitable<Result<void, LinkError>> send_bytes(SecureChannel& channel,
                                                     std::span<const std::uint8_t> bytes);
asio::awaitable<Result<SecureBytes, LinkError>> recv_bytes(SecureChannel& channel);

asio::awaitable<Result<void, SyncError>> send_message(SecureChannel& channel,
                                                       const Message& message);
// Unexpected for bytes that are not a message (with the reader's text) and for another
// protocol version; Link for everything below.
asio::awaitable<Result<Message, SyncError>> recv_message(SecureChannel& channel);

}  // namespace tsl::sync
