#pragma once
// HKDF with HMAC-SHA-256 (RFC 5869), which libsodium 1.0.18 does not offer: the extract step and
// the expand step into any output of at most 255 blocks.
#include <cstdint>
#include <span>

namespace tsl::crypto {

// Fills `out` with HKDF-Expand(HKDF-Extract(salt, ikm), info); an empty salt stands for the
// RFC's 32 zero bytes. `out` holds at most 255 * 32 bytes.
void hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

}  // namespace tsl::crypto
