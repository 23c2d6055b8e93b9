// Key storage and the X25519 public half, on libsodium.
#include "sync/devices/secret_key.h"

#include <sodium.h>

#include "base/random.h"

namespace tsl::sync {

SecretKey::SecretKey(std::span<const std::uint8_t, kKeyBytes> bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

SecretKey::SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) {
  sodium_memzero(other.bytes_.data(), other.bytes_.size());
}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
  if (this != &other) {
    bytes_ = other.bytes_;
    sodium_memzero(other.bytes_.data(), other.bytes_.size());
  }
  return *this;
}

SecretKey::~SecretKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

Result<SecretKey> SecretKey::generate() {
  SecretKey key;
  if (auto drawn = fill_random(key.bytes_); !drawn) return drawn.failure();
  return key;
}

PublicKey SecretKey::public_key() const {
  PublicKey pub{};
  crypto_scalarmult_base(pub.data(), bytes_.data());
  return pub;
}

}  // namespace tsl::sync
