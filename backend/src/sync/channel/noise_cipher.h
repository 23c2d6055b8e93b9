#pragma once
// Noise's CipherState for ChaChaPoly: a key and a 64-bit message counter that is the nonce, so
// both ends must encrypt and decrypt strictly in order. TransportState is the pair of them that a
// finished handshake splits into, one per direction.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/secure_array.h"

namespace tsl::sync {

inline constexpr std::size_t kTagBytes = 16;

class CipherState {
 public:
  CipherState() = default;  // no key yet: the handshake's first tokens travel in the clear
  explicit CipherState(std::span<const std::uint8_t, 32> key);
  CipherState(const CipherState&) = delete;
  CipherState& operator=(const CipherState&) = delete;
  CipherState(CipherState&& other) noexcept;
  CipherState& operator=(CipherState&& other) noexcept;
  ~CipherState() = default;

  bool has_key() const { return has_key_; }
  // `out` is plaintext.size() + 16 bytes with a key, plaintext.size() without (a copy). False
  // once the counter is spent; the counter moves on only when a message is made.
  bool encrypt_with_ad(std::span<const std::uint8_t> ad, std::span<const std::uint8_t> plaintext,
                       std::span<std::uint8_t> out);
  // `out` is ciphertext.size() - 16 bytes with a key. False for a wrong tag, a ciphertext shorter
  // than the tag or a spent counter; the counter moves on only when a message opens.
  bool decrypt_with_ad(std::span<const std::uint8_t> ad, std::span<const std::uint8_t> ciphertext,
                       std::span<std::uint8_t> out);

 private:
  void forget();

  SecureArray<32> key_;
  std::uint64_t nonce_ = 0;
  bool has_key_ = false;
};

struct TransportState {
  CipherState send;
  CipherState receive;
};

}  // namespace tsl::sync
