// Device ids and the hex form of static keys.
#include "sync/devices/device_id.h"

#include <sodium.h>

#include <algorithm>

#include "base/hex.h"

namespace tsl::sync {

// The digest is 32 bytes long; the copy count comes from the size of the id, so the rest of the
// digest is dropped.
PeerId peer_id_of_key(std::span<const std::uint8_t, kKeyBytes> public_key) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), public_key.data(), public_key.size());
  PeerId id;
  std::copy_n(digest.begin(), id.bytes.size(), id.bytes.begin());
  return id;
}

Result<PublicKey> parse_device_key_hex(std::string_view text) {
  // Checking the length first keeps every index in the loop inside the text: the last pair read is
  // at 62 and 63.
  if (text.size() != 2 * kKeyBytes) {
    return fail("a device key should be {} hex characters, got {}", 2 * kKeyBytes, text.size());
  }
  PublicKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = hex_digit_value(text[2 * i]);
    const int low = hex_digit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return fail("a device key is not valid hex");
    // The first digit of a pair is the high half: "a3" gives 10 and 3, so 10 << 4 | 3 is 163.
    key[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

}  // namespace tsl::sync
