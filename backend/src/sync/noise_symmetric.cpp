// SHA-256 and the Noise HKDF (HMAC-SHA-256 with the chaining key as salt, two outputs).
#include "sync/noise_symmetric.h"

#include <sodium.h>

#include <algorithm>

namespace tsl::sync {

namespace {

using Digest = std::array<std::uint8_t, kHashBytes>;

// The MAC of `first` followed by `second`, fed in turn so that no joined copy is made; an empty
// span adds nothing. The state is derived from the key, so it is wiped too.
void hmac(std::span<const std::uint8_t> key, std::span<const std::uint8_t> first,
          std::span<const std::uint8_t> second, Digest& out) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, first.data(), first.size());
  crypto_auth_hmacsha256_update(&state, second.data(), second.size());
  crypto_auth_hmacsha256_final(&state, out.data());
  sodium_memzero(&state, sizeof state);
}

// The two outputs of HKDF(chaining key, input key material); every intermediate value is wiped.
struct TwoKeys {
  Digest first{};
  Digest second{};
  ~TwoKeys() {
    sodium_memzero(first.data(), first.size());
    sodium_memzero(second.data(), second.size());
  }
};

// The first HMAC condenses the input into `temp`, which keys the other two: first = HMAC(temp, 01)
// and second = HMAC(temp, first then 02). The second output is computed over the first, so their
// order is fixed.
void hkdf(std::span<const std::uint8_t> chaining_key, std::span<const std::uint8_t> ikm,
          TwoKeys& out) {
  Digest temp{};
  hmac(chaining_key, ikm, {}, temp);
  constexpr std::uint8_t one = 0x01;
  constexpr std::uint8_t two = 0x02;
  hmac(temp, std::span(&one, 1), {}, out.first);
  hmac(temp, out.first, std::span(&two, 1), out.second);
  sodium_memzero(temp.data(), temp.size());
}

}  // namespace

// A name of up to kHashBytes bytes is used as it is, a longer one is hashed. The short case writes
// only the name's own bytes, so the rest of `h_` has to be zero already, as Noise pads with zeros.
SymmetricState::SymmetricState(std::string_view protocol_name) {
  const auto* name = reinterpret_cast<const std::uint8_t*>(protocol_name.data());
  if (protocol_name.size() <= kHashBytes) {
    std::copy(name, name + protocol_name.size(), h_.begin());
  } else {
    crypto_hash_sha256(h_.data(), name, protocol_name.size());
  }
  ck_ = h_;
}

// Moving an array copies it, so the source's chaining key and hash are wiped by hand to leave one
// live copy.
SymmetricState::SymmetricState(SymmetricState&& other) noexcept
    : ck_(other.ck_), h_(other.h_), cipher_(std::move(other.cipher_)) {
  sodium_memzero(other.ck_.data(), other.ck_.size());
  sodium_memzero(other.h_.data(), other.h_.size());
}

SymmetricState& SymmetricState::operator=(SymmetricState&& other) noexcept {
  // Without this test, assigning an object to itself would wipe its own state.
  if (this != &other) {
    ck_ = other.ck_;
    h_ = other.h_;
    cipher_ = std::move(other.cipher_);
    sodium_memzero(other.ck_.data(), other.ck_.size());
    sodium_memzero(other.h_.data(), other.h_.size());
  }
  return *this;
}

SymmetricState::~SymmetricState() {
  sodium_memzero(ck_.data(), ck_.size());
  sodium_memzero(h_.data(), h_.size());
}

// The first output becomes the next chaining key and the second keys a new cipher. Both land in
// `keys`, apart from `ck_`, which hkdf is still reading; the destructor of `keys` wipes them on
// return.
void SymmetricState::mix_key(std::span<const std::uint8_t> input_key_material) {
  TwoKeys keys;
  hkdf(ck_, input_key_material, keys);
  ck_ = keys.first;
  cipher_ = CipherState(keys.second);
}

// Sets h to SHA-256(h then data), so it depends on everything mixed in and on the order. Both
// devices must mix the same bytes, since `h_` is the associated data of each seal.
void SymmetricState::mix_hash(std::span<const std::uint8_t> data) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, h_.data(), h_.size());
  crypto_hash_sha256_update(&state, data.data(), data.size());
  crypto_hash_sha256_final(&state, h_.data());
}

// Appends to `out` and keeps what it holds. `plaintext` must not point into `out`, as the resize
// may move its storage. On failure `out` stays extended while `h_` is unchanged.
bool SymmetricState::encrypt_and_hash(std::span<const std::uint8_t> plaintext,
                                      std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  out.resize(start + plaintext.size() + (cipher_.has_key() ? kTagBytes : 0));
  const std::span<std::uint8_t> ciphertext = std::span(out).subspan(start);
  if (!cipher_.encrypt_with_ad(h_, plaintext, ciphertext)) return false;
  mix_hash(ciphertext);
  return true;
}

// Replaces the contents of `out`, where encrypt_and_hash appends.
bool SymmetricState::decrypt_and_hash(std::span<const std::uint8_t> ciphertext,
                                      std::vector<std::uint8_t>& out) {
  const std::size_t tag = cipher_.has_key() ? kTagBytes : 0;
  // Keeps the unsigned subtraction below from wrapping.
  if (ciphertext.size() < tag) return false;
  out.resize(ciphertext.size() - tag);
  if (!cipher_.decrypt_with_ad(h_, ciphertext, out)) return false;
  // The ciphertext is mixed in, as on the sending side, and only after decryption, which needs
  // `h_` as it was when the sender sealed.
  mix_hash(ciphertext);
  return true;
}

// Derives the two transport keys from the chaining key with empty input. The responder gets them
// in swapped order, so each key serves the same direction on both devices.
TransportState SymmetricState::split(bool initiator) {
  TwoKeys keys;
  hkdf(ck_, {}, keys);
  CipherState first(keys.first);
  CipherState second(keys.second);
  if (initiator) return TransportState{std::move(first), std::move(second)};
  return TransportState{std::move(second), std::move(first)};
}

}  // namespace tsl::sync
