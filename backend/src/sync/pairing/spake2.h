#pragma once
// SPAKE2 over the prime-order subgroup of Ed25519, two-sided, in the construction that the
// python-spake2 (0.8) and RustCrypto spake2 libraries share, so that either pairs with us:
//   w = HKDF-SHA-256(salt "", ikm password, info "SPAKE2 pw", 48 bytes) as a big-endian number mod L
//   side A sends "A" || X, X = x·G + w·M;   side B sends "B" || Y, Y = y·G + w·N
//   K = x·(Y − w·N) = y·(X − w·M)
//   key = SHA-256(SHA-256(password) || SHA-256(idA) || SHA-256(idB) || X || Y || K)
// A wrong password is not detected here: both sides get a key, and the keys differ.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "base/secure_array.h"

namespace tsl::sync {

inline constexpr std::size_t kSpakeElementBytes = 32;
inline constexpr std::size_t kSpakeMessageBytes = 1 + kSpakeElementBytes;
inline constexpr std::size_t kSharedKeyBytes = 32;

using ByteSpan = std::span<const std::uint8_t>;
using SpakeScalar = SecureArray<32>;  // little-endian, reduced mod L
using SharedKey = SecureArray<kSharedKeyBytes>;
using SpakeMessage = std::array<std::uint8_t, kSpakeMessageBytes>;

enum class SpakeSide : std::uint8_t { A = 'A', B = 'B' };

// The faults a peer's message can have, by this implementation's short names.
inline constexpr std::string_view kSpakeWrongLength = "WrongLength";
inline constexpr std::string_view kSpakeBadSide = "BadSide";
inline constexpr std::string_view kSpakeCorruptMessage = "CorruptMessage";

// One side between its start and its finish: the secret scalar, the password's scalar and hash,
// the identities' hashes and the element sent.
class SpakeState {
 public:
  SpakeState(SpakeState&&) noexcept = default;
  SpakeState& operator=(SpakeState&&) noexcept = default;

  SpakeSide side() const { return side_; }
  // The side byte and the element, as sent to the other side.
  SpakeMessage message() const;

 private:
  SpakeState() = default;
  friend Result<SpakeState> start_spake_with_scalar(SpakeSide, ByteSpan, ByteSpan, ByteSpan,
                                                    const SpakeScalar&);
  friend Result<SharedKey> finish_spake(SpakeState, ByteSpan);

  SpakeSide side_ = SpakeSide::A;
  SpakeScalar secret_;
  SpakeScalar password_scalar_;
  SecureArray<32> password_hash_;
  std::array<std::uint8_t, 32> id_a_hash_{};
  std::array<std::uint8_t, 32> id_b_hash_{};
  std::array<std::uint8_t, kSpakeElementBytes> element_{};
};

// w for a password: the HKDF expansion reduced mod L.
SpakeScalar spake_password_scalar(ByteSpan password);

// Starts one side with a fresh random secret scalar. Identity A and identity B are given in that
// order on both sides.
Result<SpakeState> start_spake(SpakeSide side, ByteSpan password, ByteSpan id_a, ByteSpan id_b);
// The same with a chosen secret scalar, for published vectors.
Result<SpakeState> start_spake_with_scalar(SpakeSide side, ByteSpan password, ByteSpan id_a,
                                           ByteSpan id_b, const SpakeScalar& secret);

// The shared key from the other side's message, or the name of the message's fault: not 33 bytes
// (WrongLength), not the other side's byte (BadSide), no element of the prime-order subgroup or
// our own element sent back (CorruptMessage).
Result<SharedKey> finish_spake(SpakeState state, ByteSpan peer_message);

}  // namespace tsl::sync
