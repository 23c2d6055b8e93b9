#pragma once
// The AES-256-CBC layer that KeePassHTTP lays over nonces, URLs and entry fields, and the
// nonce and verifier every request carries. Ciphertexts travel as standard Base64.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/secure.h"

namespace tsl::keepasshttp {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 16;
using KeyView = std::span<const std::uint8_t, kKeySize>;

// `count` bytes from the operating system's random source, or the source's error text.
Result<SecureBytes> keepass_random_bytes(std::size_t count);

// PKCS#7-padded AES-256-CBC as Base64; "Invalid Length" unless the IV has 16 bytes.
Result<std::string> keepass_encrypt(std::span<const std::uint8_t> plaintext, KeyView key,
                                    std::span<const std::uint8_t> iv);

// The UTF-8 plaintext of a Base64 ciphertext; the Base64 decoder's text, "Invalid Length",
// "Padding error" or the UTF-8 check's text.
Result<SecureString> keepass_decrypt(std::string_view text, KeyView key,
                                     std::span<const std::uint8_t> iv);

// A fresh request nonce: its raw bytes (the IV of the request's encrypted members), its Base64
// text, and that text encrypted under the request's key with the raw bytes as IV.
struct NonceVerifier {
  std::array<std::uint8_t, kNonceSize> raw{};
  std::string nonce;
  std::string verifier;
};
Result<NonceVerifier> keepass_nonce_verifier(KeyView key);

}  // namespace tsl::keepasshttp
