// The two sides of the sync handshake over the IK state.
#include "sync/channel/handshake.h"

#include <algorithm>
#include <fmt/format.h>

#include "sync/devices/device_id.h"

namespace tsl::sync {

namespace {

// The library boundary takes keys as bytes; anything but 32 cannot build a state.
Result<PublicKey, ChannelError> key_of(std::span<const std::uint8_t> bytes, std::string_view what) {
  if (bytes.size() != kKeyBytes) {
    return channel_error::Noise{fmt::format("{} has {} bytes, expected {}", what, bytes.size(), kKeyBytes)};
  }
  PublicKey key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// The same check for a secret, whose bytes are copied only into a key that wipes itself.
Result<SecretKey, ChannelError> secret_of(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kKeyBytes) {
    return channel_error::Noise{
        fmt::format("the local private key has {} bytes, expected {}", bytes.size(), kKeyBytes)};
  }
  // The fixed-size view is defined only for at least that many bytes, so the check above has to
  // come first.
  return SecretKey(bytes.first<kKeyBytes>());
}

const channel_error::Noise kNoEphemeral{"no ephemeral key could be drawn"};
// A handshake message that is too short or does not decrypt: the peer learns nothing from which.
const channel_error::Noise kUnreadable{"the handshake message does not decrypt"};

}  // namespace

Prologue sync_prologue(const VaultId& vault) {
  Prologue prologue{};
  // The label fills bytes 0 to 17 and the vault id starts at 18, which leaves it exactly 16 of the
  // 34. Both sides must build the same bytes, or message 1 does not decrypt.
  std::copy(kSyncProtocolLabel.begin(), kSyncProtocolLabel.end(), prologue.begin());
  std::copy(vault.bytes.begin(), vault.bytes.end(), prologue.begin() + kSyncProtocolLabel.size());
  return prologue;
}

Result<Initiation, ChannelError> noise_initiate(std::span<const std::uint8_t> local_secret,
                                                 std::span<const std::uint8_t> peer_key,
                                                 const VaultId& vault) {
  auto secret = secret_of(local_secret);
  if (!secret) return std::move(secret).error();
  auto remote = key_of(peer_key, "the remote public key");
  if (!remote) return std::move(remote).error();
  const Prologue prologue = sync_prologue(vault);
  // The secret is moved into the state and is gone from here on; the remote key is only read, as
  // its id is still needed for the result.
  auto state = IkHandshake::initiator(prologue, std::move(*secret), *remote);
  if (!state) return kNoEphemeral;
  auto message1 = state->write_message({});
  if (!message1) return channel_error::HandshakeFailed{};
  return Initiation{std::move(*state), std::move(*message1), peer_id_of_key(*remote)};
}

// Takes the initiation by value, as its state serves for one message 2 only: a failed read ends
// the attempt, and a new one starts from noise_initiate.
Result<TransportState, ChannelError> noise_initiate_finish(Initiation initiation,
                                                            std::span<const std::uint8_t> message2) {
  if (!initiation.state.read_message(message2)) return kUnreadable;
  // The transport keys depend on both messages, so the split has to wait until message 2 has been
  // read.
  auto transport = initiation.state.split();
  if (!transport) return channel_error::HandshakeFailed{};
  return std::move(*transport);
}

Result<Response, ChannelError> noise_respond(std::span<const std::uint8_t> prologue,
                                              std::span<const std::uint8_t> local_secret,
                                              std::span<const std::uint8_t> message1,
                                              std::span<const PublicKey> paired) {
  auto secret = secret_of(local_secret);
  if (!secret) return std::move(secret).error();
  auto state = IkHandshake::responder(prologue, std::move(*secret));
  if (!state) return kNoEphemeral;
  // In the IK pattern message 1 carries the initiator's static key encrypted, so who is calling is
  // known only after this read, and the check against the paired keys cannot come sooner.
  if (!state->read_message(message1)) return kUnreadable;
  // A reference into the state, used until the result is built: the state must stay where it is
  // until then.
  const std::optional<PublicKey>& initiator = state->remote_static();
  if (!initiator) return channel_error::HandshakeFailed{};
  // An empty list refuses everyone.
  if (std::find(paired.begin(), paired.end(), *initiator) == paired.end()) {
    return channel_error::NotPaired{};
  }
  auto message2 = state->write_message({});
  if (!message2) return channel_error::HandshakeFailed{};
  // Only after message 2 is written, since writing it mixes the responder's ephemeral key into the
  // keys split here; splitting sooner would give keys the initiator does not share.
  auto transport = state->split();
  if (!transport) return channel_error::HandshakeFailed{};
  return Response{std::move(*message2), std::move(*transport), peer_id_of_key(*initiator)};
}

}  // namespace tsl::sync
