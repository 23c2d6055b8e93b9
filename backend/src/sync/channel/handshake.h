#pragma once
// The sync protocol's use of Noise IK: the prologue that binds a handshake to one vault, and the
// initiator's and responder's steps with the errors the channel reports. Payloads are empty both
// ways, so message 1 is 96 bytes and message 2 is 48.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "crypto/crypto.h"
#include "sync/channel/link_errors.h"
#include "sync/channel/noise_ik.h"

namespace tsl::sync {

// Fixed for every device that is to sync with this one: changing it refuses every handshake
// with a device that uses another.
inline constexpr std::string_view kSyncProtocolLabel = "tessaline-sync-v01";
static_assert(kSyncProtocolLabel.size() == 18);

using Prologue = std::array<std::uint8_t, 34>;
// The label followed by the vault id: devices holding different vaults never complete a handshake.
Prologue sync_prologue(const VaultId& vault);

// The initiator between its two messages.
struct Initiation {
  IkHandshake state;
  std::vector<std::uint8_t> message1;
  PeerId peer;  // of the responder's key
};

// The responder's answer to an accepted message 1.
struct Response {
  std::vector<std::uint8_t> message2;
  TransportState transport;
  PeerId peer;  // of the initiator's key
};

// Keys other than 32 bytes give Noise; a message 1 that cannot be made gives HandshakeFailed.
Result<Initiation, ChannelError> noise_initiate(std::span<const std::uint8_t> local_secret,
                                                 std::span<const std::uint8_t> peer_key,
                                                 const VaultId& vault);
// Noise when message 2 does not read, HandshakeFailed when no transport state comes of it.
Result<TransportState, ChannelError> noise_initiate_finish(Initiation initiation,
                                                            std::span<const std::uint8_t> message2);
// Noise when message 1 does not read (another vault id or label, a damaged message);
// NotPaired when the initiator's key is none of `paired`, and then nothing is written.
Result<Response, ChannelError> noise_respond(std::span<const std::uint8_t> prologue,
                                              std::span<const std::uint8_t> local_secret,
                                              std::span<const std::uint8_t> message1,
                                              std::span<const PublicKey> paired);

}  // namespace tsl::sync
