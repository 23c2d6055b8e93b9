// Sealing and opening of pairing records on libsodium's XChaCha20-Poly1305.
#include "sync/pairing/pairing_seal.h"

#include <sodium.h>

#include "base/bytes.h"
#include "base/random.h"
#include "sync/pairing/pairing_errors.h"

namespace tsl::sync {

namespace {

// Seals a record under the shared key and opens it again, with the role label as associated data:
// it is authenticated but not part of the output. Both functions pass bare pointers to libsodium,
// so the buffer sizes are settled before each call.
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(kPairingNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kSharedKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
// Pins the label lengths at compile time; an edit that keeps the length still gets through.
static_assert(kHolderRoleLabel.size() == 24 && kJoinerRoleLabel.size() == 24 &&
              kHeaderLabel.size() == 24 && kJoinerIdentityLabel.size() == 33 &&
              kHolderIdentityLabel.size() == 33);

}  // namespace

Result<Sealed> seal_pairing_record(const SharedKey& key, std::string_view label, ByteSpan plaintext) {
  Sealed sealed;
  sealed.nonce.resize(kPairingNonceBytes);
  // A nonce must not repeat under one key, so without randomness nothing is sealed.
  if (auto drawn = fill_random(sealed.nonce); !drawn) {
    return pairing_malformed(fmt::format("no randomness: {}", drawn.error()));
  }
  // Room for the tag libsodium appends: 100 bytes of plaintext give 116.
  sealed.ciphertext.resize(plaintext.size() + kTagBytes);
  const auto ad = bytes_of(label);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.ciphertext.data(), &written, plaintext.data(),
                                                 plaintext.size(), ad.data(), ad.size(), nullptr,
                                                 sealed.nonce.data(), key.data()) != 0) {
    return pairing_malformed("sealing failed");
  }
  return sealed;
}

Result<SecureBytes> open_pairing_record(const SharedKey& key, std::string_view label,
                                        const Sealed& sealed) {
  // libsodium reads 24 bytes here without knowing the vector's size.
  if (sealed.nonce.size() != kPairingNonceBytes) {
    return pairing_malformed("nonce has the wrong length");
  }
  // Without this test the unsigned subtraction below would wrap, 10 - 16 becoming a huge size.
  // Exactly 16 bytes are a sealed empty record.
  if (sealed.ciphertext.size() < kTagBytes) return pairing_failure(kPairingMismatch);
  SecureBytes plaintext(sealed.ciphertext.size() - kTagBytes);
  const auto ad = bytes_of(label);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), &written, nullptr,
                                                 sealed.ciphertext.data(), sealed.ciphertext.size(),
                                                 ad.data(), ad.size(), sealed.nonce.data(),
                                                 key.data()) != 0) {
    // A wrong key, another label and altered bytes all fail the same tag check and can't be told
    // apart here.
    return pairing_failure(kPairingMismatch);
  }
  return plaintext;
}

}  // namespace tsl::sync
