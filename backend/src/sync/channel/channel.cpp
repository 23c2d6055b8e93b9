// Setting up the secure channel over frames, its transport messages, and the connection's
// deadlines for dialling and for the whole handshake.
#include "sync/channel/channel.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "sync/channel/handshake.h"

namespace tsl::sync {

// `piece` is the plaintext followed by kTagBytes of spare room; the ciphertext and its tag
// overwrite it from the start. It must be at least kTagBytes long, as the subtraction is unsigned.
Result<void, ChannelError> channel_encrypt_in_place(TransportState& transport,
                                                     std::span<std::uint8_t> piece) {
  const std::size_t plaintext = piece.size() - kTagBytes;
  if (plaintext > kMaxTransportPlaintext) return channel_error::TooLarge{plaintext};
  if (!transport.send.encrypt_with_ad({}, piece.first(plaintext), piece)) {
    return channel_error::HandshakeFailed{};
  }
  return {};
}

Result<std::vector<std::uint8_t>, ChannelError> channel_encrypt(
    TransportState& transport, std::span<const std::uint8_t> plaintext) {
  // The extra kTagBytes at the end are the room for the tag that sealing in place needs.
  std::vector<std::uint8_t> ciphertext(plaintext.size() + kTagBytes);
  std::copy(plaintext.begin(), plaintext.end(), ciphertext.begin());
  if (auto sealed = channel_encrypt_in_place(transport, ciphertext); !sealed) {
    return std::move(sealed).error();
  }
  return ciphertext;
}

// The result is a view into `into`, valid only while that buffer lives and is not reused. `into`
// may be larger than the message; the view's length tells how much was filled.
Result<std::span<const std::uint8_t>, ChannelError> channel_decrypt_into(
    TransportState& transport, std::span<const std::uint8_t> ciphertext, SecureBytes& into) {
  // The first test guards the unsigned subtraction in the second, which would wrap for input
  // shorter than a tag.
  if (ciphertext.size() < kTagBytes || ciphertext.size() - kTagBytes > into.size()) {
    return channel_error::HandshakeFailed{};
  }
  const std::span<std::uint8_t> plaintext = into.span().first(ciphertext.size() - kTagBytes);
  if (!transport.receive.decrypt_with_ad({}, ciphertext, plaintext)) {
    return channel_error::HandshakeFailed{};
  }
  return std::span<const std::uint8_t>(plaintext);
}

Result<SecureBytes, ChannelError> channel_decrypt(TransportState& transport,
                                                   std::span<const std::uint8_t> ciphertext) {
  // Input shorter than a tag gets an empty buffer here, and channel_decrypt_into then answers the
  // error.
  SecureBytes plaintext(ciphertext.size() < kTagBytes ? 0 : ciphertext.size() - kTagBytes);
  if (auto opened = channel_decrypt_into(transport, ciphertext, plaintext); !opened) {
    return std::move(opened).error();
  }
  return plaintext;
}

// The dialling side: it sends message 1, waits for message 2 and only then has transport keys.
// `stream` moves into the channel on success alone; on an error it ends with the coroutine.
asio::awaitable<Result<SecureChannel, LinkError>> open_secure_channel(
    FramedStream stream, const SecretKey& local_secret, PublicKey peer_key, VaultId vault) {
  auto initiation = noise_initiate(local_secret.view(), peer_key, vault);
  if (!initiation) co_return link_error::Channel{std::move(initiation).error()};
  if (auto sent = co_await write_raw_frame(stream, initiation->message1); !sent) {
    co_return std::move(sent).error();
  }
  auto message2 = co_await read_raw_frame(stream);
  if (!message2) co_return std::move(message2).error();
  // Copied out first, because the next line moves `initiation` away.
  const PeerId peer = initiation->peer;
  auto transport = noise_initiate_finish(std::move(*initiation), *message2);
  if (!transport) co_return link_error::Channel{std::move(transport).error()};
  co_return SecureChannel(std::move(stream), std::move(*transport), peer);
}

// The answering side, which reads first. `local_secret` is a reference that is used only after
// message 1 has arrived, so the key must outlive the whole coroutine, while `paired` is the
// coroutine's own copy.
asio::awaitable<Result<SecureChannel, LinkError>> accept_secure_channel(
    FramedStream stream, const SecretKey& local_secret, VaultId vault,
    std::vector<PublicKey> paired) {
  auto message1 = co_await read_raw_frame(stream);
  if (!message1) co_return std::move(message1).error();
  const Prologue prologue = sync_prologue(vault);
  auto response = noise_respond(prologue, local_secret.view(), *message1, paired);
  if (!response) co_return link_error::Channel{std::move(response).error()};
  if (auto sent = co_await write_raw_frame(stream, response->message2); !sent) {
    co_return std::move(sent).error();
  }
  co_return SecureChannel(std::move(stream), std::move(response->transport), response->peer);
}

asio::awaitable<Result<asio::ip::tcp::socket, LinkError>> connect_to_peer(
    asio::ip::tcp::endpoint peer, std::chrono::milliseconds deadline) {
  const auto executor = co_await asio::this_coro::executor;
  asio::ip::tcp::socket socket(executor);
  asio::steady_timer timer(executor, deadline);
  // Runs both operations and cancels the other as soon as one completes, but resumes only when
  // both have finished, so neither still uses `socket` or `timer` afterwards.
  auto [order, connect_error, timer_error] =
      co_await asio::experimental::make_parallel_group(
          socket.async_connect(peer, asio::experimental::deferred),
          timer.async_wait(asio::experimental::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  // `order` lists the operations as they completed, 0 for the connect and 1 for the timer. A timer
  // that came first without an error means the deadline passed; with one, the wait itself broke
  // off.
  if (order[0] == 1) {
    if (!timer_error) co_return link_error::NothingAnswered{socket_address_text(peer)};
    co_return link_error::Io{timer_error};
  }
  // The connect came first, so `timer_error` only reflects the cancelled wait and is ignored.
  if (connect_error) co_return link_error::Io{connect_error};
  co_return std::move(socket);
}

// An empty outcome means that time ran out. Otherwise the set-up's own result is passed on, its
// errors included.
asio::awaitable<Result<SecureChannel, LinkError>> within_handshake_deadline(
    asio::awaitable<Result<SecureChannel, LinkError>> set_up, std::chrono::milliseconds deadline) {
  auto outcome = co_await within_deadline(std::move(set_up), deadline);
  if (!outcome) co_return link_error::HandshakeTimeout{};
  co_return std::move(*outcome);
}

std::string socket_address_text(const asio::ip::tcp::endpoint& endpoint) {
  const asio::ip::address address = endpoint.address();
  // The brackets keep the colons of an IPv6 address apart from the one before the port.
  if (address.is_v6()) return fmt::format("[{}]:{}", address.to_string(), endpoint.port());
  return fmt::format("{}:{}", address.to_string(), endpoint.port());
}

}  // namespace tsl::sync
