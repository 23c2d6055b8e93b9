#pragma once
// Noise's SymmetricState over SHA-256: the chaining key and the handshake hash that every token of
// a handshake is mixed into, and the cipher that the tokens after the first key exchange use.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/secure_array.h"
#include "sync/channel/noise_cipher.h"

namespace tsl::sync {

inline constexpr std::size_t kHashBytes = 32;

class SymmetricState {
 public:
  explicit SymmetricState(std::string_view protocol_name);
  SymmetricState(const SymmetricState&) = delete;
  SymmetricState& operator=(const SymmetricState&) = delete;
  SymmetricState(SymmetricState&& other) noexcept = default;
  SymmetricState& operator=(SymmetricState&& other) noexcept = default;
  ~SymmetricState() = default;

  void mix_key(std::span<const std::uint8_t> input_key_material);
  void mix_hash(std::span<const std::uint8_t> data);
  // Appends the ciphertext (the plaintext itself before any key) to `out`.
  bool encrypt_and_hash(std::span<const std::uint8_t> plaintext, std::vector<std::uint8_t>& out);
  // The plaintext, or false when the ciphertext does not open.
  bool decrypt_and_hash(std::span<const std::uint8_t> ciphertext, std::vector<std::uint8_t>& out);
  // The two transport ciphers: the first for the initiator's messages, the second for the
  // responder's.
  TransportState split(bool initiator);

  std::span<const std::uint8_t, kHashBytes> handshake_hash() const { return h_.view(); }

 private:
  SecureArray<kHashBytes> ck_;
  SecureArray<kHashBytes> h_;
  CipherState cipher_;
};

}  // namespace tsl::sync
