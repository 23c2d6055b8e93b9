// The Noise symmetric state: SHA-256 for the handshake hash, and HKDF-SHA-256 with the chaining
// key as salt for its two outputs.
#include "sync/channel/noise_symmetric.h"

#include <sodium.h>

#include <algorithm>

#include "base/secure_array.h"
#include "crypto/hkdf.h"

namespace tsl::sync {

namespace {

// The two outputs of the Noise HKDF: RFC 5869 with the chaining key as salt and no info, expanded
// to two hash lengths; wiped when it goes.
class TwoKeys {
 public:
  TwoKeys(std::span<const std::uint8_t> chaining_key, std::span<const std::uint8_t> ikm) {
    crypto::hkdf_sha256(chaining_key, ikm, {}, bytes_.span());
  }
  std::span<const std::uint8_t, kHashBytes> first() const { return bytes_.view().first<kHashBytes>(); }
  std::span<const std::uint8_t, kHashBytes> second() const { return bytes_.view().last<kHashBytes>(); }

 private:
  SecureArray<2 * kHashBytes> bytes_;
};

}  // namespace

SymmetricState::SymmetricState(std::string_view protocol_name) {
  const auto* name = reinterpret_cast<const std::uint8_t*>(protocol_name.data());
  // The protocol name that IkHandshake passes is exactly 32 characters, so it takes this branch
  // and fills h_ whole; only a longer name is hashed down.
  if (protocol_name.size() <= kHashBytes) {
    std::copy(name, name + protocol_name.size(), h_.span().begin());
  } else {
    crypto_hash_sha256(h_.data(), name, protocol_name.size());
  }
  std::ranges::copy(h_.view(), ck_.span().begin());
}

void SymmetricState::mix_key(std::span<const std::uint8_t> input_key_material) {
  // Both outputs are derived before ck_ is overwritten, as the old chaining key is the salt. The
  // new cipher starts its counter at zero, so nonces restart with each key.
  const TwoKeys keys(ck_.view(), input_key_material);
  std::ranges::copy(keys.first(), ck_.span().begin());
  cipher_ = CipherState(keys.second());
}

void SymmetricState::mix_hash(std::span<const std::uint8_t> data) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, h_.data(), kHashBytes);
  crypto_hash_sha256_update(&state, data.data(), data.size());
  crypto_hash_sha256_final(&state, h_.data());
}

bool SymmetricState::encrypt_and_hash(std::span<const std::uint8_t> plaintext,
                                      std::vector<std::uint8_t>& out) {
  // An index, not a pointer, marks where the new part begins, because resize may move the buffer.
  const std::size_t start = out.size();
  out.resize(start + plaintext.size() + (cipher_.has_key() ? kTagBytes : 0));
  const std::span<std::uint8_t> ciphertext = std::span(out).subspan(start);
  // The hash so far is the associated data, so under a key the ciphertext opens only for a peer
  // with the same transcript; it is mixed in afterwards, because the reader must use the same
  // earlier value.
  if (!cipher_.encrypt_with_ad(h_.view(), plaintext, ciphertext)) return false;
  mix_hash(ciphertext);
  return true;
}

bool SymmetricState::decrypt_and_hash(std::span<const std::uint8_t> ciphertext,
                                      std::vector<std::uint8_t>& out) {
  const std::size_t tag = cipher_.has_key() ? kTagBytes : 0;
  if (ciphertext.size() < tag) return false;
  // Unlike encrypt_and_hash, this replaces what out held.
  out.resize(ciphertext.size() - tag);
  if (!cipher_.decrypt_with_ad(h_.view(), ciphertext, out)) return false;
  // The ciphertext is mixed, not the plaintext, to match what the writer hashed.
  mix_hash(ciphertext);
  return true;
}

TransportState SymmetricState::split(bool initiator) {
  const TwoKeys keys(ck_.view(), {});
  CipherState first(keys.first());
  CipherState second(keys.second());
  // The pair is swapped for the responder, so each side's send key is the other's receive key.
  if (initiator) return TransportState{std::move(first), std::move(second)};
  return TransportState{std::move(second), std::move(first)};
}

}  // namespace tsl::sync
