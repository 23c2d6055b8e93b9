#pragma once
// A device's id in sync, derived from its static public key, and the key's text form in a
// peer record.
#include <span>
#include <string_view>

#include "base/ids.h"
#include "base/result.h"
#include "sync/devices/secret_key.h"

namespace tsl::sync {

// The first 16 bytes of the key's SHA-256 digest: both ends derive the same id for one key.
PeerId peer_id_of_key(std::span<const std::uint8_t, kKeyBytes> public_key);

// Exactly 64 hex digits of either case: "a device key should be 64 hex characters, got {}" with
// the length in bytes, "a device key is not valid hex" for any other character.
Result<PublicKey> parse_device_key_hex(std::string_view text);

}  // namespace tsl::sync
