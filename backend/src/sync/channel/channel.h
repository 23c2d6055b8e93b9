#pragma once
// The secure channel between two paired devices: a Noise IK handshake over frames, bound to the
// vault by its prologue, then one encrypted transport message per frame. The device that starts
// a sync run opens the channel knowing the other's static key; the listening device accepts it
// only from a key of a device paired with the vault. A channel is owned by one task; dropping it
// closes the connection.
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "base/secure.h"
#include "crypto/crypto.h"
#include "sync/channel/deadlines.h"
#include "sync/channel/framing.h"
#include "sync/channel/link_errors.h"
#include "sync/channel/noise_cipher.h"
#include "sync/devices/secret_key.h"

namespace tsl::sync {

class SecureChannel {
 public:
  SecureChannel(FramedStream stream, TransportState transport, const PeerId& peer)
      : stream_(std::move(stream)), transport_(std::move(transport)), peer_(peer) {}

  FramedStream& stream() { return stream_; }
  TransportState& transport() { return transport_; }
  // The device at the other end: the id of its static key.
  const PeerId& peer_id() const { return peer_; }

 private:
  FramedStream stream_;  // with whatever arrived after the handshake
  TransportState transport_;
  PeerId peer_;
};

// The ciphertext, 16 bytes longer than the plaintext; TooLarge from 65520 bytes on,
// HandshakeFailed when the counter is spent.
Result<std::vector<std::uint8_t>, ChannelError> channel_encrypt(
    TransportState& transport, std::span<const std::uint8_t> plaintext);
// HandshakeFailed for a wrong tag, a message out of order or replayed, or one shorter than a tag.
Result<SecureBytes, ChannelError> channel_decrypt(TransportState& transport,
                                                   std::span<const std::uint8_t> ciphertext);

// The same two on the caller's buffers, for a sender and a receiver that reuse theirs. Encrypting
// turns the first size() - 16 bytes of `piece` into the ciphertext in place; decrypting gives the
// view of `into` that holds the plaintext.
Result<void, ChannelError> channel_encrypt_in_place(TransportState& transport,
                                                     std::span<std::uint8_t> piece);
Result<std::span<const std::uint8_t>, ChannelError> channel_decrypt_into(
    TransportState& transport, std::span<const std::uint8_t> ciphertext, SecureBytes& into);

// The local secret is borrowed until the set-up completes.
//
// The initiator: message 1 out, message 2 in. A responder that refuses closes the connection, so
// a refusal arrives as Closed. The stream is new (nothing buffered); its read deadline applies.
// The caller bounds the whole with within_handshake_deadline.
asio::awaitable<Result<SecureChannel, LinkError>> open_secure_channel(
    FramedStream stream, const SecretKey& local_secret, PublicKey peer_key, VaultId vault);
// The responder: message 1 in, message 2 out only when the initiator's key is one of `paired`
// (the paired devices' keys, `paired_static_keys`); Channel NotPaired otherwise, with nothing
// sent. Dropping the result closes the connection.
asio::awaitable<Result<SecureChannel, LinkError>> accept_secure_channel(
    FramedStream stream, const SecretKey& local_secret, VaultId vault,
    std::vector<PublicKey> paired);

// Connects to a peer's listener; NothingAnswered with the address when nothing accepts within
// the deadline, Io when the connection is refused or fails.
asio::awaitable<Result<asio::ip::tcp::socket, LinkError>> connect_to_peer(
    asio::ip::tcp::endpoint peer, std::chrono::milliseconds deadline = Deadlines{}.connect);
// Runs `work` under `deadline`; none when the deadline passes first, and `work` is then called
// off (a connection it holds closes).
template <class T>
asio::awaitable<std::optional<T>> within_deadline(asio::awaitable<T> work, std::chrono::milliseconds deadline);

// Runs a set-up under the handshake deadline; HandshakeTimeout when it passes first, and the
// set-up is then called off and its connection closed.
asio::awaitable<Result<SecureChannel, LinkError>> within_handshake_deadline(
    asio::awaitable<Result<SecureChannel, LinkError>> set_up,
    std::chrono::milliseconds deadline = Deadlines{}.handshake);

namespace detail {
// co_spawn needs a result it can make empty, which an outcome is not.
template <class T>
asio::awaitable<std::optional<T>> as_optional(asio::awaitable<T> work) {
  co_return co_await std::move(work);
}
}  // namespace detail

template <class T>
asio::awaitable<std::optional<T>> within_deadline(asio::awaitable<T> work, std::chrono::milliseconds deadline) {
  const auto executor = co_await asio::this_coro::executor;
  asio::steady_timer timer(executor, deadline);
  // Whichever ends first calls the other off; the group ends when both have.
  auto [order, thrown, outcome, timer_error] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, detail::as_optional(std::move(work)), asio::experimental::deferred),
          timer.async_wait(asio::experimental::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  if (thrown) std::rethrow_exception(thrown);
  if (order[0] == 1 && !timer_error) co_return std::nullopt;
  co_return std::move(outcome);
}

// An address as the errors name it: a.b.c.d:port, or [v6]:port.
std::string socket_address_text(const asio::ip::tcp::endpoint& endpoint);

}  // namespace tsl::sync
