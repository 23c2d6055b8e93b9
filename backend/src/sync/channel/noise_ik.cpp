// The token steps of the two IK messages, each with its DH and hash mixing.
#include "sync/channel/noise_ik.h"

#include <sodium.h>

#include <algorithm>

#include "base/secure_array.h"

namespace tsl::sync {

namespace {

// Runs one side of a two-message handshake. initiator() or responder() builds the state,
// write_message and read_message each take one turn, and split() hands over the transport ciphers
// once step_ reaches 2. Both sides must feed the same values to symmetric_ in the same order,
// since its hash and key decide whether the next sealed part opens; each read branch therefore
// mirrors the write branch of the other side. A static key travels sealed, taking 32 + 16 = 48
// bytes.
constexpr std::size_t kSealedKeyBytes = kKeyBytes + kTagBytes;

// The given ephemeral key, or a fresh one; none when the random source fails.
std::optional<SecretKey> ephemeral_or_drawn(std::optional<SecretKey> given) {
  if (given) return given;
  auto drawn = SecretKey::generate();
  if (!drawn) return std::nullopt;
  return std::move(*drawn);
}

PublicKey key_at(std::span<const std::uint8_t> bytes) {
  PublicKey key{};
  std::copy_n(bytes.begin(), key.size(), key.begin());
  return key;
}

}  // namespace

// Members initialise in the order the class declares them, so each secret is already moved into
// place when its public key is derived from it. The prologue is not sent; if the two sides pass
// different bytes, their hashes differ and the first sealed part fails to open.
IkHandshake::IkHandshake(bool initiator, std::span<const std::uint8_t> prologue,
                         SecretKey local_static, SecretKey ephemeral)
    : initiator_(initiator),
      symmetric_(kNoiseProtocolName),
      static_(std::move(local_static)),
      static_public_(static_.public_key()),
      ephemeral_(std::move(ephemeral)),
      ephemeral_public_(ephemeral_.public_key()) {
  symmetric_.mix_hash(prologue);
}

std::optional<IkHandshake> IkHandshake::initiator(std::span<const std::uint8_t> prologue,
                                                  SecretKey local_static,
                                                  const PublicKey& remote_static,
                                                  std::optional<SecretKey> ephemeral) {
  ephemeral = ephemeral_or_drawn(std::move(ephemeral));
  if (!ephemeral) return std::nullopt;
  IkHandshake state(true, prologue, std::move(local_static), std::move(*ephemeral));
  state.remote_static_ = remote_static;
  // The pre-message: the responder's static key, known to both.
  state.symmetric_.mix_hash(remote_static);
  return state;
}

std::optional<IkHandshake> IkHandshake::responder(std::span<const std::uint8_t> prologue,
                                                  SecretKey local_static,
                                                  std::optional<SecretKey> ephemeral) {
  ephemeral = ephemeral_or_drawn(std::move(ephemeral));
  if (!ephemeral) return std::nullopt;
  IkHandshake state(false, prologue, std::move(local_static), std::move(*ephemeral));
  // The responder's own key goes in at the same point where the initiator mixes remote_static, so
  // both hashes start equal.
  state.symmetric_.mix_hash(state.static_public_);
  return state;
}

// A point of small order gives an all-zero shared secret, which libsodium refuses: the handshake
// fails rather than go on with a key any attacker knows.
bool IkHandshake::mix_dh(const SecretKey& secret, const PublicKey& pub) {
  SecureArray<kKeyBytes> shared;
  const bool ok = crypto_scalarmult(shared.data(), secret.view().data(), pub.data()) == 0;
  if (ok) symmetric_.mix_key(shared.view());
  return ok;
}

std::optional<std::vector<std::uint8_t>> IkHandshake::write_message(
    std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out;
  if (initiator_ && step_ == 0) {
    out.insert(out.end(), ephemeral_public_.begin(), ephemeral_public_.end());
    symmetric_.mix_hash(ephemeral_public_);
    if (!mix_dh(ephemeral_, *remote_static_)) return std::nullopt;                   // es
    // The es step has just given the cipher a key, so the static key leaves encrypted, and reading
    // it takes the responder's static secret.
    if (!symmetric_.encrypt_and_hash(static_public_, out)) return std::nullopt;       // s
    if (!mix_dh(static_, *remote_static_)) return std::nullopt;                       // ss
  } else if (!initiator_ && step_ == 1) {
    out.insert(out.end(), ephemeral_public_.begin(), ephemeral_public_.end());
    symmetric_.mix_hash(ephemeral_public_);
    if (!mix_dh(ephemeral_, *remote_ephemeral_)) return std::nullopt;                 // ee
    if (!mix_dh(ephemeral_, *remote_static_)) return std::nullopt;                    // se
  } else {
    return std::nullopt;
  }
  // Even an empty payload adds a 16-byte tag, which lets the other side check the whole exchange
  // so far; step_ advances only on success.
  if (!symmetric_.encrypt_and_hash(payload, out)) return std::nullopt;
  ++step_;
  return out;
}

std::optional<std::vector<std::uint8_t>> IkHandshake::read_message(
    std::span<const std::uint8_t> message) {
  std::vector<std::uint8_t> payload;
  if (!initiator_ && step_ == 0) {
    // At least 32 bytes of ephemeral key, 48 of sealed static key and 16 of payload tag: 96 in
    // all. Checking first keeps the copies and subspans below in range.
    if (message.size() < kKeyBytes + kSealedKeyBytes + kTagBytes) return std::nullopt;
    remote_ephemeral_ = key_at(message);
    symmetric_.mix_hash(*remote_ephemeral_);
    if (!mix_dh(static_, *remote_ephemeral_)) return std::nullopt;                    // es
    std::vector<std::uint8_t> remote;
    if (!symmetric_.decrypt_and_hash(message.subspan(kKeyBytes, kSealedKeyBytes), remote)) {
      return std::nullopt;                                                           // s
    }
    // The 48 sealed bytes opened to exactly 32, as many as key_at copies without a check of its
    // own.
    remote_static_ = key_at(remote);
    if (!mix_dh(static_, *remote_static_)) return std::nullopt;                       // ss
    if (!symmetric_.decrypt_and_hash(message.subspan(kKeyBytes + kSealedKeyBytes), payload)) {
      return std::nullopt;
    }
  } else if (initiator_ && step_ == 1) {
    if (message.size() < kKeyBytes + kTagBytes) return std::nullopt;
    remote_ephemeral_ = key_at(message);
    symmetric_.mix_hash(*remote_ephemeral_);
    if (!mix_dh(ephemeral_, *remote_ephemeral_)) return std::nullopt;                 // ee
    if (!mix_dh(static_, *remote_ephemeral_)) return std::nullopt;                    // se
    if (!symmetric_.decrypt_and_hash(message.subspan(kKeyBytes), payload)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // A message refused after its ephemeral key was mixed in leaves step_ alone but the hash
  // changed, so this object cannot read a good copy afterwards.
  ++step_;
  return payload;
}

std::optional<TransportState> IkHandshake::split() {
  if (!finished()) return std::nullopt;
  return symmetric_.split(initiator_);
}

}  // namespace tsl::sync
