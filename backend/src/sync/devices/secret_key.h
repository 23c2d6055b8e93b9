#pragma once
// A 32-byte X25519 secret: this device's static key for a vault, or a handshake's ephemeral key.
// Its bytes are wiped when it is destroyed or moved from, and it is never copied implicitly.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "base/secure_array.h"

namespace tsl::sync {

inline constexpr std::size_t kKeyBytes = 32;
using PublicKey = std::array<std::uint8_t, kKeyBytes>;

class SecretKey {
 public:
  SecretKey() = default;
  explicit SecretKey(std::span<const std::uint8_t, kKeyBytes> bytes);
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  SecretKey(SecretKey&& other) noexcept = default;
  SecretKey& operator=(SecretKey&& other) noexcept = default;
  ~SecretKey() = default;

  // 32 bytes from the operating system's random source.
  static Result<SecretKey> generate();
  // An explicit copy, for the one place that must hand a secret on and keep it.
  SecretKey clone() const { return SecretKey(bytes_.view()); }

  std::span<const std::uint8_t, kKeyBytes> view() const { return bytes_.view(); }
  // The X25519 public key: the secret times the base point.
  PublicKey public_key() const;

 private:
  SecureArray<kKeyBytes> bytes_;
};

// A device's static key pair for one vault.
struct StaticKeyPair {
  SecretKey secret;
  PublicKey public_key{};
};

}  // namespace tsl::sync
