// Key storage and the X25519 public half, on libsodium.
#include "sync/devices/secret_key.h"

#include <sodium.h>

#include "base/random.h"

namespace tsl::sync {

SecretKey::SecretKey(std::span<const std::uint8_t, kKeyBytes> bytes) : bytes_(bytes) {}

Result<SecretKey> SecretKey::generate() {
  SecretKey key;
  if (auto drawn = fill_random(key.bytes_.span()); !drawn) return drawn.failure();
  return key;
}

PublicKey SecretKey::public_key() const {
  PublicKey pub{};
  crypto_scalarmult_base(pub.data(), bytes_.data());
  return pub;
}

}  // namespace tsl::sync
