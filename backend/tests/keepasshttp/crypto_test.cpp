/*
 * Checks the AES-256-CBC encryption of KeePassHttp fields against published vectors, then its
 * padding, error texts and nonce verifier. Ciphertext travels as Base64, so the tests decode it to
 * look at block counts. Several tests pick the IV to steer what a known cipher block decrypts to,
 * which reaches padding and text errors that encryption alone would not produce.
 */
#include "keepasshttp/crypto.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "support/vectors.h"

namespace tsl::keepasshttp {
namespace {

constexpr std::array<std::uint8_t, kKeySize> kKey = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr std::array<std::uint8_t, kNonceSize> kIv = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// The span refers to the caller's characters, which must outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Uses EXPECT because ASSERT cannot return from a function with a result; a failed decode is
// recorded and gives an empty vector.
std::vector<std::uint8_t> decoded(std::string_view text) {
  auto bytes = base64_decode(text);
  EXPECT_TRUE(bytes) << text;
  return bytes ? std::vector<std::uint8_t>(bytes->view().begin(), bytes->view().end())
               : std::vector<std::uint8_t>();
}

struct NistVector {
  std::vector<std::uint8_t> key;
  std::vector<std::uint8_t> iv;
  std::vector<std::vector<std::uint8_t>> plain;
  std::vector<std::vector<std::uint8_t>> cipher;
};

// Gives nullopt when the vector file cannot be read, which the callers turn into a skip. Once the
// file is read, its members are taken as present.
std::optional<NistVector> nist_vector() {
  auto file = vectors::read_vector_file("aes256cbc.json");
  if (!file) return std::nullopt;
  NistVector v{vectors::hex_bytes(*vectors::string_member(*file, "key")),
               vectors::hex_bytes(*vectors::string_member(*file, "iv")), {}, {}};
  for (auto block : vectors::array_member(*file, "plaintext_blocks")) {
    // The elements still carry their JSON quotes: a 16-byte block is 34 characters long here, and
    // substr(1, 32) leaves the hex digits.
    v.plain.push_back(vectors::hex_bytes(block.substr(1, block.size() - 2)));
  }
  for (auto block : vectors::array_member(*file, "ciphertext_blocks")) {
    v.cipher.push_back(vectors::hex_bytes(block.substr(1, block.size() - 2)));
  }
  return v;
}

TEST(KeePassCrypto, EncryptsThePublishedCbcBlocksAndAddsAWholePaddingBlock) {
  auto v = nist_vector();
  if (!v) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> expected;
  for (const auto& block : v->plain) plain.insert(plain.end(), block.begin(), block.end());
  for (const auto& block : v->cipher) expected.insert(expected.end(), block.begin(), block.end());

  auto text = keepass_encrypt(plain, KeyView(v->key.data(), kKeySize), v->iv);
  ASSERT_TRUE(text) << text.error();
  auto cipher = decoded(*text);
  // The plaintext already ends on a block boundary, so padding adds 16 bytes of its own. That last
  // block is not among the published ones, so only the first 64 bytes are compared.
  ASSERT_EQ(cipher.size(), expected.size() + 16);
  EXPECT_EQ(std::vector(cipher.begin(), cipher.begin() + 64), expected);
}

TEST(KeePassCrypto, DecryptsEachPublishedCipherBlock) {
  auto v = nist_vector();
  if (!v) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  // CBC gives P = D(C) xor IV, so an IV of prev xor P xor T turns the published block C into the
  // chosen plaintext T, which here is text with one byte of padding.
  const std::string_view wanted = "block of text #";
  std::array<std::uint8_t, 16> target{};
  std::copy(wanted.begin(), wanted.end(), target.begin());
  target[15] = 1;
  for (std::size_t i = 0; i < v->cipher.size(); ++i) {
    SCOPED_TRACE(i);
    // The value chained into a block is the ciphertext before it, or the IV for the first. With it
    // taken into account, each block can be decrypted alone.
    const auto& previous = i == 0 ? v->iv : v->cipher[i - 1];
    std::array<std::uint8_t, 16> iv{};
    for (std::size_t b = 0; b < 16; ++b) iv[b] = previous[b] ^ v->plain[i][b] ^ target[b];
    auto plain = keepass_decrypt(base64_encode(v->cipher[i]), KeyView(v->key.data(), kKeySize), iv);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->view(), wanted);
  }
}

TEST(KeePassCrypto, PadsToTheNextWholeBlock) {
  struct Case {
    std::size_t size;
    std::size_t cipher_bytes;
    std::size_t text_chars;
  };
  // Padding adds 1 to 16 bytes. Size 15 gains one byte and stays at 16, while size 16 gains a
  // whole block: 32 bytes, or 44 Base64 characters. Even empty text takes one block.
  for (const Case& c : {Case{0, 16, 24}, Case{1, 16, 24}, Case{15, 16, 24}, Case{16, 32, 44},
                        Case{17, 32, 44}, Case{32, 48, 64}}) {
    SCOPED_TRACE(c.size);
    const std::string plain(c.size, 'x');
    auto text = keepass_encrypt(bytes_of(plain), kKey, kIv);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->size(), c.text_chars);
    EXPECT_EQ(decoded(*text).size(), c.cipher_bytes);
    auto back = keepass_decrypt(*text, kKey, kIv);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->view(), plain);
  }
}

TEST(KeePassCrypto, RoundTripsUtf8Text) {
  // The text is 19 bytes long and the key symbol occupies bytes 15 to 18, so a character straddles
  // the block boundary. UTF-8 can therefore only be checked on the joined plaintext.
  const std::string_view text = "pässwörd ✓ 🔑";
  auto cipher = keepass_encrypt(bytes_of(text), kKey, kIv);
  ASSERT_TRUE(cipher);
  auto plain = keepass_decrypt(*cipher, kKey, kIv);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->view(), text);
}

TEST(KeePassCrypto, RefusesAnIvThatIsNotSixteenBytes) {
  // One array serves both sides of the limit: its first 15 bytes, then all 17.
  const std::array<std::uint8_t, 17> long_iv{};
  for (std::span<const std::uint8_t> iv : {std::span<const std::uint8_t>(long_iv).first(15),
                                           std::span<const std::uint8_t>(long_iv)}) {
    SCOPED_TRACE(iv.size());
    EXPECT_EQ(keepass_encrypt(bytes_of("x"), kKey, iv).error(), "Invalid Length");
    // The field's Base64 is decoded before the IV is looked at.
    EXPECT_EQ(keepass_decrypt("AAAAAAAAAAAAAAAAAAAAAA==", kKey, iv).error(), "Invalid Length");
    EXPECT_EQ(keepass_decrypt("AAA", kKey, iv).error(), base64_decode("AAA").error());
  }
}

TEST(KeePassCrypto, RefusesCiphertextsThatDoNotDecrypt) {
  // A block whose plaintext ends in the byte `last` (the chosen-IV trick above, on our own
  // encryption of zeros).
  auto block_ending_in = [](std::uint8_t last, std::uint8_t fill) {
    const std::array<std::uint8_t, 16> zeros{};
    // Sixteen zeros encrypt to two blocks, the first being the cipher of kIv itself. Decrypting it
    // under a changed IV yields kIv xor that IV, which is `fill` in 15 bytes and `last` in the
    // final one.
    auto text = keepass_encrypt(zeros, kKey, kIv);
    auto cipher = decoded(*text);
    std::array<std::uint8_t, 16> iv = kIv;
    for (std::size_t b = 0; b < 15; ++b) iv[b] ^= fill;
    iv[15] ^= last;
    // Drops the second block, so that the steered byte is the last one and is read as the padding
    // length.
    return std::pair(base64_encode(std::span(cipher).first(16)), iv);
  };
  struct Case {
    std::string_view name;
    std::string text;
    std::array<std::uint8_t, 16> iv;
    std::string error;
  };
  const auto [zero_pad, zero_iv] = block_ending_in(0, 'a');
  const auto [long_pad, long_iv] = block_ending_in(17, 'a');
  // The last byte claims two bytes of padding, but the one before it is 'a' and not 2.
  const auto [uneven_pad, uneven_iv] = block_ending_in(2, 'a');
  // Here the padding is valid, one byte of 1, so the check gets as far as the text: fifteen bytes
  // of 0xff, which UTF-8 never contains.
  const auto [not_utf8, not_utf8_iv] = block_ending_in(1, 0xff);
  const Case cases[] = {
      {"empty field", "", kIv, "Padding error"},
      {"half a block", base64_encode(std::array<std::uint8_t, 8>{}), kIv, "Padding error"},
      {"padding byte 0", zero_pad, zero_iv, "Padding error"},
      {"padding byte 17", long_pad, long_iv, "Padding error"},
      {"padding bytes that differ", uneven_pad, uneven_iv, "Padding error"},
      {"not Base64", "not base64!", kIv, base64_decode("not base64!").error()},
      {"not UTF-8", not_utf8, not_utf8_iv, "decrypted text is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plain = keepass_decrypt(c.text, kKey, c.iv);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), c.error);
  }
}

TEST(KeePassCrypto, NonceVerifierIsTheNonceTextEncryptedUnderItself) {
  auto first = keepass_nonce_verifier(kKey);
  auto second = keepass_nonce_verifier(kKey);
  ASSERT_TRUE(first && second);
  // 16 random bytes give 24 Base64 characters. Those characters, not the raw bytes, are encrypted:
  // padded to 32 bytes, they give 44 characters.
  EXPECT_EQ(first->nonce.size(), 24u);
  EXPECT_EQ(first->verifier.size(), 44u);
  EXPECT_EQ(decoded(first->nonce), std::vector<std::uint8_t>(first->raw.begin(), first->raw.end()));
  // The raw nonce serves as the IV, so the verifier must decrypt to the nonce's own text.
  auto plain = keepass_decrypt(first->verifier, kKey, first->raw);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->view(), first->nonce);
  EXPECT_NE(first->nonce, second->nonce);
}

TEST(KeePassCrypto, RandomBytesHaveTheAskedLength) {
  // Asking for zero bytes is a success with an empty result.
  for (std::size_t n : {0u, 16u, 32u}) {
    auto bytes = keepass_random_bytes(n);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), n);
  }
}

}  // namespace
}  // namespace tsl::keepasshttp
