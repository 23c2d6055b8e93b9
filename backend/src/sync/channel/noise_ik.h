#pragma once
// The Noise IK handshake, and only that pattern, over X25519, ChaChaPoly and SHA-256:
//   <- s
//   ...
//   -> e, es, s, ss
//   <- e, ee, se
// The initiator knows the responder's static key beforehand; the responder learns the
// initiator's from the first message. Every key and the whole state are wiped when dropped.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sync/channel/noise_cipher.h"
#include "sync/channel/noise_symmetric.h"
#include "sync/devices/secret_key.h"

namespace tsl::sync {

inline constexpr std::string_view kNoiseProtocolName = "Noise_IK_25519_ChaChaPoly_SHA256";

class IkHandshake {
 public:
  // The ephemeral key is drawn from the operating system unless one is given (published test
  // vectors fix it). None when the random source fails.
  static std::optional<IkHandshake> initiator(std::span<const std::uint8_t> prologue,
                                              SecretKey local_static, const PublicKey& remote_static,
                                              std::optional<SecretKey> ephemeral = std::nullopt);
  static std::optional<IkHandshake> responder(std::span<const std::uint8_t> prologue,
                                              SecretKey local_static,
                                              std::optional<SecretKey> ephemeral = std::nullopt);

  // The next message of this side with the payload: message 1 for the initiator, message 2 for
  // the responder. None when it is not this side's turn or a key exchange fails.
  std::optional<std::vector<std::uint8_t>> write_message(std::span<const std::uint8_t> payload);
  // The payload of the other side's next message, or none when it does not read.
  std::optional<std::vector<std::uint8_t>> read_message(std::span<const std::uint8_t> message);

  // The other side's static key: known from the start on the initiator, after message 1 on the
  // responder.
  const std::optional<PublicKey>& remote_static() const { return remote_static_; }
  std::span<const std::uint8_t, kHashBytes> handshake_hash() const {
    return symmetric_.handshake_hash();
  }
  // Both messages have passed.
  bool finished() const { return step_ == 2; }
  // The transport ciphers; only once finished.
  std::optional<TransportState> split();

 private:
  IkHandshake(bool initiator, std::span<const std::uint8_t> prologue, SecretKey local_static,
              SecretKey ephemeral);
  bool mix_dh(const SecretKey& secret, const PublicKey& pub);

  bool initiator_;
  SymmetricState symmetric_;
  SecretKey static_;
  PublicKey static_public_{};
  SecretKey ephemeral_;
  PublicKey ephemeral_public_{};
  std::optional<PublicKey> remote_static_;
  std::optional<PublicKey> remote_ephemeral_;
  int step_ = 0;  // messages passed so far
};

}  // namespace tsl::sync
