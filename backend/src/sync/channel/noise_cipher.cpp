// ChaCha20-Poly1305 (IETF) with Noise's nonce: four zero bytes, then the counter little-endian.
#include "sync/channel/noise_cipher.h"

#include <sodium.h>

#include <algorithm>
#include <limits>

namespace tsl::sync {

namespace {

// The last counter value is reserved by Noise: a state that reaches it makes no more messages.
constexpr std::uint64_t kSpent = std::numeric_limits<std::uint64_t>::max();

std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> nonce_bytes(std::uint64_t n) {
  std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> nonce{};
  for (std::size_t i = 0; i < 8; ++i) nonce[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  return nonce;
}

}  // namespace

static_assert(kTagBytes == crypto_aead_chacha20poly1305_ietf_ABYTES);

CipherState::CipherState(std::span<const std::uint8_t, 32> key) : has_key_(true) {
  // Lets libsodium pick the fastest ChaCha20 and Poly1305 code for this processor.
  [[maybe_unused]] static const int ready = sodium_init();
  key_ = SecureArray<32>(key);
}

CipherState::CipherState(CipherState&& other) noexcept
    : key_(std::move(other.key_)), nonce_(other.nonce_), has_key_(other.has_key_) {
  other.forget();
}

CipherState& CipherState::operator=(CipherState&& other) noexcept {
  if (this != &other) {
    key_ = std::move(other.key_);
    nonce_ = other.nonce_;
    has_key_ = other.has_key_;
    other.forget();
  }
  return *this;
}

// The key wipes itself as the array goes or is moved from.
void CipherState::forget() {
  nonce_ = 0;
  has_key_ = false;
}

bool CipherState::encrypt_with_ad(std::span<const std::uint8_t> ad,
                                  std::span<const std::uint8_t> plaintext,
                                  std::span<std::uint8_t> out) {
  if (!has_key_) {
    std::copy(plaintext.begin(), plaintext.end(), out.begin());
    return true;
  }
  if (nonce_ == kSpent || out.size() != plaintext.size() + kTagBytes) return false;
  const auto nonce = nonce_bytes(nonce_);
  unsigned long long written = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(out.data(), &written, plaintext.data(), plaintext.size(),
                                            ad.data(), ad.size(), nullptr, nonce.data(),
                                            key_.data());
  ++nonce_;
  return true;
}

bool CipherState::decrypt_with_ad(std::span<const std::uint8_t> ad,
                                  std::span<const std::uint8_t> ciphertext,
                                  std::span<std::uint8_t> out) {
  if (!has_key_) {
    std::copy(ciphertext.begin(), ciphertext.end(), out.begin());
    return true;
  }
  if (nonce_ == kSpent || ciphertext.size() < kTagBytes ||
      out.size() != ciphertext.size() - kTagBytes) {
    return false;
  }
  const auto nonce = nonce_bytes(nonce_);
  unsigned long long written = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(out.data(), &written, nullptr, ciphertext.data(),
                                                ciphertext.size(), ad.data(), ad.size(),
                                                nonce.data(), key_.data()) != 0) {
    return false;
  }
  ++nonce_;
  return true;
}

}  // namespace tsl::sync
