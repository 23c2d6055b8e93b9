// RFC 5869 over libsodium's HMAC-SHA-256; every intermediate key is wiped before returning.
#include "crypto/hkdf.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

#include "base/secure_array.h"

namespace tsl::crypto {

namespace {
constexpr std::size_t kHashBytes = crypto_auth_hmacsha256_BYTES;
}  // namespace

void hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
  assert(out.size() <= 255 * kHashBytes);
  // The RFC's salt when none is given: a hash length of zeros.
  static constexpr std::array<std::uint8_t, kHashBytes> kNoSalt{};
  if (salt.empty()) salt = kNoSalt;
  SecureArray<kHashBytes> prk;
  SecureArray<sizeof(crypto_auth_hmacsha256_state)> state_bytes;  // holds the key's pads
  auto* state = state_bytes.as<crypto_auth_hmacsha256_state>();
  crypto_auth_hmacsha256_init(state, salt.data(), salt.size());
  crypto_auth_hmacsha256_update(state, ikm.data(), ikm.size());
  crypto_auth_hmacsha256_final(state, prk.data());

  // T(i) = HMAC(PRK, T(i-1) || info || i), T(0) empty; the output is T(1) || T(2) || … cut to size.
  SecureArray<kHashBytes> block;
  std::size_t filled = 0;
  for (std::uint8_t counter = 1; filled < out.size(); ++counter) {
    crypto_auth_hmacsha256_init(state, prk.data(), prk.view().size());
    if (counter > 1) crypto_auth_hmacsha256_update(state, block.data(), kHashBytes);
    crypto_auth_hmacsha256_update(state, info.data(), info.size());
    crypto_auth_hmacsha256_update(state, &counter, 1);
    crypto_auth_hmacsha256_final(state, block.data());
    const std::size_t take = std::min(kHashBytes, out.size() - filled);
    std::copy_n(block.data(), take, out.data() + filled);
    filled += take;
  }
}

}  // namespace tsl::crypto
