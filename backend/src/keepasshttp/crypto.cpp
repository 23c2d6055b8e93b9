/*
 * Turns plaintext into Base64 AES-256-CBC text and back, adding and checking the padding here so
 * that the cipher sees whole blocks only. Both directions go through one cipher routine, which
 * trusts its callers for the IV length and the buffer sizes. The nonce builder chains the rest: it
 * draws random bytes, encodes them, then encrypts that text with the same bytes as IV. No state is
 * shared between calls.
 */
#include "keepasshttp/crypto.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "base/base64.h"
#include "base/random.h"
#include "base/unicode.h"

namespace tsl::keepasshttp {

namespace {

constexpr std::size_t kBlock = 16;

// Frees the context on each return path of run_cbc, early failures included.
struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Takes the oldest entry from OpenSSL's error queue, so call it right after the failing call,
// before another one adds to the queue.
Failure openssl_failure() {
  char text[256] = {};
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return fail("AES-256-CBC failed: {}", text);
}

// Raw CBC over whole blocks: padding is ours on both sides, so the checks and their texts are too.
Result<void> run_cbc(bool encrypt, std::span<const std::uint8_t> in, KeyView key,
                     std::span<const std::uint8_t> iv, std::span<std::uint8_t> out) {
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return openssl_failure();
  // OpenSSL gets bare pointers here and reads 32 key bytes and 16 IV bytes. KeyView fixes the
  // first length by type; the second is a rule for callers, which test it beforehand.
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                        encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    return openssl_failure();
  }
  // With padding off, output is as long as input, so `out` needs in.size() bytes and the final
  // call adds none.
  int written = 0;
  int final_written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + written, &final_written) != 1) {
    return openssl_failure();
  }
  return {};
}

}  // namespace

Result<SecureBytes> keepass_random_bytes(std::size_t count) {
  SecureBytes bytes(count);
  if (auto drawn = fill_random(bytes.span()); !drawn) return drawn.failure();
  return bytes;
}

Result<std::string> keepass_encrypt(std::span<const std::uint8_t> plaintext, KeyView key,
                                    std::span<const std::uint8_t> iv) {
  if (iv.size() != kNonceSize) return fail("Invalid Length");
  // Always 1 to 16 bytes of padding, so a whole block is added to a plaintext of whole blocks.
  const std::size_t pad = kBlock - plaintext.size() % kBlock;
  // A 24-byte plaintext gets pad 8 and grows to 32 bytes, the last eight each holding 8.
  SecureBytes padded(plaintext.size() + pad);
  std::copy(plaintext.begin(), plaintext.end(), padded.data());
  std::fill(padded.data() + plaintext.size(), padded.data() + padded.size(),
            static_cast<std::uint8_t>(pad));
  std::vector<std::uint8_t> ciphertext(padded.size());
  if (auto done = run_cbc(true, padded.view(), key, iv, ciphertext); !done) return done.failure();
  return base64_encode(ciphertext);
}

Result<SecureString> keepass_decrypt(std::string_view text, KeyView key,
                                     std::span<const std::uint8_t> iv) {
  auto ciphertext = base64_decode(text);
  if (!ciphertext) return ciphertext.failure();
  if (iv.size() != kNonceSize) return fail("Invalid Length");
  if (ciphertext->empty() || ciphertext->size() % kBlock != 0) return fail("Padding error");
  SecureBytes plain(ciphertext->size());
  if (auto done = run_cbc(false, ciphertext->view(), key, iv, plain.span()); !done) {
    return done.failure();
  }
  // The size test above rules out an empty buffer, and pad is at most one block, so neither
  // subtraction can wrap.
  const std::uint8_t pad = plain.data()[plain.size() - 1];
  if (pad < 1 || pad > kBlock) return fail("Padding error");
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
    if (plain.data()[i] != pad) return fail("Padding error");
  }
  // Cut before the UTF-8 check, so that padding bytes are neither judged nor returned as text.
  plain.truncate(plain.size() - pad);
  // The text names no byte of the plaintext: it may be a secret.
  if (!is_valid_utf8(plain.text())) return fail("decrypted text is not valid UTF-8");
  return SecureString(plain.text());
}

Result<NonceVerifier> keepass_nonce_verifier(KeyView key) {
  auto drawn = keepass_random_bytes(kNonceSize);
  if (!drawn) return drawn.failure();
  NonceVerifier out;
  std::copy(drawn->view().begin(), drawn->view().end(), out.raw.begin());
  out.nonce = base64_encode(out.raw);
  // Encrypts the 24 Base64 characters, not the 16 raw bytes, so `nonce` must be filled first.
  auto verifier = keepass_encrypt(
      std::span(reinterpret_cast<const std::uint8_t*>(out.nonce.data()), out.nonce.size()), key,
      out.raw);
  if (!verifier) return verifier.failure();
  out.verifier = std::move(*verifier);
  return out;
}

}  // namespace tsl::keepasshttp
