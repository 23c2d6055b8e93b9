// SPAKE2 on libsodium's Ed25519 group operations. The "noclamp" scalar multiplications refuse a
// point outside the prime-order subgroup, a zero scalar and an identity result, which covers the
// checks an element received from the other side needs.
#include "sync/pairing/spake2.h"

#include <sodium.h>

#include <algorithm>

#include "base/bytes.h"
#include "base/random.h"
#include "base/secure_array.h"
#include "crypto/hkdf.h"

namespace tsl::sync {

namespace {

using Element = std::array<std::uint8_t, kSpakeElementBytes>;

// The elements that blind each side's message: python-spake2's arbitrary elements of the seeds
// "M" and "N" (HKDF of the seed, the first curve point from there, times the cofactor 8).
constexpr Element kM = {0x15, 0xcf, 0xd1, 0x8e, 0x38, 0x59, 0x52, 0x98, 0x2b, 0x6a, 0x8f,
                        0x8c, 0x78, 0x54, 0x96, 0x3b, 0x58, 0xe3, 0x43, 0x88, 0xc8, 0xe6,
                        0xda, 0xe8, 0x91, 0xdb, 0x75, 0x64, 0x81, 0xa0, 0x23, 0x12};
constexpr Element kN = {0xf0, 0x4f, 0x2e, 0x7e, 0xb7, 0x34, 0xb2, 0xa8, 0xf8, 0xb4, 0x72,
                        0xea, 0xf9, 0xc3, 0xc6, 0x32, 0x57, 0x6a, 0xc6, 0x4a, 0xea, 0x65,
                        0x0b, 0x49, 0x6a, 0x8a, 0x20, 0xff, 0x00, 0xe5, 0x83, 0xc3};

constexpr std::size_t kPasswordExpansionBytes = 48;  // 16 bytes over the scalar, against bias

const Element& blinding_of(SpakeSide side) { return side == SpakeSide::A ? kM : kN; }
SpakeSide other_side(SpakeSide side) { return side == SpakeSide::A ? SpakeSide::B : SpakeSide::A; }

void sha256(ByteSpan data, std::span<std::uint8_t, 32> out) {
  crypto_hash_sha256(out.data(), data.data(), data.size());
}

// w·P for one of the fixed elements.
Result<Element> blind(const SpakeScalar& w, const Element& point) {
  Element out{};
  if (crypto_scalarmult_ed25519_noclamp(out.data(), w.data(), point.data()) != 0) {
    return fail(std::string(kSpakeCorruptMessage));
  }
  return out;
}

}  // namespace

SpakeMessage SpakeState::message() const {
  SpakeMessage out{};
  out[0] = static_cast<std::uint8_t>(side_);
  std::copy(element_.begin(), element_.end(), out.begin() + 1);
  return out;
}

SpakeScalar spake_password_scalar(ByteSpan password) {
  SecureArray<kPasswordExpansionBytes> expanded;
  crypto::hkdf_sha256({}, password, bytes_of("SPAKE2 pw"), expanded.span());
  // The expansion is a big-endian number; libsodium reduces a 64-byte little-endian one.
  SecureArray<64> wide;
  std::reverse_copy(expanded.view().begin(), expanded.view().end(), wide.span().begin());
  SpakeScalar w;
  crypto_core_ed25519_scalar_reduce(w.data(), wide.data());
  return w;
}

Result<SpakeState> start_spake(SpakeSide side, ByteSpan password, ByteSpan id_a, ByteSpan id_b) {
  SecureArray<64> wide;
  if (auto drawn = fill_random(wide.span()); !drawn) {
    return fail("no randomness: {}", drawn.error());
  }
  SpakeScalar secret;
  crypto_core_ed25519_scalar_reduce(secret.data(), wide.data());
  return start_spake_with_scalar(side, password, id_a, id_b, secret);
}

Result<SpakeState> start_spake_with_scalar(SpakeSide side, ByteSpan password, ByteSpan id_a,
                                           ByteSpan id_b, const SpakeScalar& secret) {
  SpakeState state;
  state.side_ = side;
  state.secret_ = SpakeScalar(secret.view());
  state.password_scalar_ = spake_password_scalar(password);
  sha256(password, state.password_hash_.span());
  sha256(id_a, state.id_a_hash_);
  sha256(id_b, state.id_b_hash_);

  Element base{};
  if (crypto_scalarmult_ed25519_base_noclamp(base.data(), state.secret_.data()) != 0) {
    return fail(std::string(kSpakeCorruptMessage));
  }
  auto blinding = blind(state.password_scalar_, blinding_of(side));
  if (!blinding) return blinding.failure();
  crypto_core_ed25519_add(state.element_.data(), base.data(), blinding->data());
  return state;
}

Result<SharedKey> finish_spake(SpakeState state, ByteSpan peer_message) {
  if (peer_message.size() != kSpakeMessageBytes) return fail(std::string(kSpakeWrongLength));
  if (peer_message[0] != static_cast<std::uint8_t>(other_side(state.side_))) {
    return fail(std::string(kSpakeBadSide));
  }
  Element peer{};
  std::copy(peer_message.begin() + 1, peer_message.end(), peer.begin());
  if (crypto_core_ed25519_is_valid_point(peer.data()) != 1 || peer == state.element_) {
    return fail(std::string(kSpakeCorruptMessage));
  }

  // Remove the other side's blinding, then multiply by our secret.
  auto blinding = blind(state.password_scalar_, blinding_of(other_side(state.side_)));
  if (!blinding) return blinding.failure();
  Element unblinded{};
  crypto_core_ed25519_sub(unblinded.data(), peer.data(), blinding->data());
  SecureArray<kSpakeElementBytes> k;
  if (crypto_scalarmult_ed25519_noclamp(k.data(), state.secret_.data(), unblinded.data()) != 0) {
    return fail(std::string(kSpakeCorruptMessage));
  }

  const Element& x = state.side_ == SpakeSide::A ? state.element_ : peer;
  const Element& y = state.side_ == SpakeSide::A ? peer : state.element_;
  SecureArray<sizeof(crypto_hash_sha256_state)> transcript_bytes;  // has seen the shared point
  auto* transcript = transcript_bytes.as<crypto_hash_sha256_state>();
  crypto_hash_sha256_init(transcript);
  crypto_hash_sha256_update(transcript, state.password_hash_.data(), 32);
  crypto_hash_sha256_update(transcript, state.id_a_hash_.data(), 32);
  crypto_hash_sha256_update(transcript, state.id_b_hash_.data(), 32);
  crypto_hash_sha256_update(transcript, x.data(), x.size());
  crypto_hash_sha256_update(transcript, y.data(), y.size());
  crypto_hash_sha256_update(transcript, k.data(), k.view().size());
  SharedKey key;
  crypto_hash_sha256_final(transcript, key.data());
  return key;
}

}  // namespace tsl::sync
