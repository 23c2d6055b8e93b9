#pragma once
// Devices with fresh static keys, and secure channels between two of them over loopback.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "loopback.h"
#include "sync/channel/channel.h"
#include "sync/devices/device_id.h"

namespace tsl::sync::testing {

// A device of the transport tests: a static key pair and nothing else.
struct KeyedDevice {
  SecretKey secret;
  PublicKey public_key{};
};

inline KeyedDevice new_keyed_device() {
  auto secret = SecretKey::generate();
  EXPECT_TRUE(secret);
  const PublicKey public_key = secret->public_key();
  return KeyedDevice{std::move(*secret), public_key};
}

inline VaultId vault_id(std::uint8_t fill) {
  VaultId id;
  id.bytes.fill(fill);
  return id;
}

struct ChannelPair {
  std::optional<SecureChannel> initiator;
  std::optional<SecureChannel> responder;
};

// The initiator dials, the responder accepts it as its one paired device; both hold one vault.
inline ChannelPair channel_pair(asio::io_context& io, const KeyedDevice& initiator, const KeyedDevice& responder,
                                std::chrono::milliseconds read_deadline = Deadlines{}.read) {
  SocketPair sockets = socket_pair(io);
  auto [opened, accepted] = run_all(
      io,
      open_secure_channel(FramedStream(std::move(sockets.near), read_deadline), initiator.secret,
                          responder.public_key, vault_id(9)),
      accept_secure_channel(FramedStream(std::move(sockets.far), read_deadline), responder.secret,
                            vault_id(9), {initiator.public_key}));
  EXPECT_TRUE(opened) << error_text(opened.error());
  EXPECT_TRUE(accepted) << error_text(accepted.error());
  ChannelPair pair;
  if (opened) pair.initiator.emplace(std::move(*opened));
  if (accepted) pair.responder.emplace(std::move(*accepted));
  return pair;
}

}  // namespace tsl::sync::testing
