/*
 * These tests seal a small record under a shared key and a role label, then open it with the same
 * or altered inputs. They separate two kinds of refusal: whatever fails to decrypt is reported as
 * codes that did not match, and a nonce of the wrong length as a malformed message. A direct
 * libsodium call checks that another implementation can read the result.
 */
#include "sync/pairing/pairing_seal.h"

#include <sodium.h>

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "json/record.h"

namespace tsl::sync {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes rise in steps of three from the seed, wrapping at 256: seed 1 gives 1, 4, 7 and so on. The
// same seed gives the same key again, and seeds 1 and 2 differ in every byte.
SharedKey key_from(std::uint8_t seed) {
  std::array<std::uint8_t, kSharedKeyBytes> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + 3 * i);
  return SharedKey(bytes);
}

constexpr std::string_view kRecord = R"({"v":1,"name":"Desktop"})";

Sealed sealed_record(const SharedKey& key, std::string_view label) {
  auto sealed = seal_pairing_record(key, label, bytes_of(kRecord));
  EXPECT_TRUE(sealed) << sealed.error();
  return std::move(sealed).value();
}

TEST(PairingSeal, OpensUnderTheSameKeyAndLabelWithTheLabelAsAssociatedData) {
  const SharedKey key = key_from(1);
  const Sealed sealed = sealed_record(key, kHeaderLabel);
  ASSERT_EQ(sealed.nonce.size(), 24u);
  // The ciphertext carries a 16-byte authentication tag after the encrypted text, so the 24 bytes
  // of kRecord become 40.
  ASSERT_EQ(sealed.ciphertext.size(), kRecord.size() + 16);
  auto opened = open_pairing_record(key, kHeaderLabel, sealed);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->text(), kRecord);

  // What an independent peer does: libsodium's own AEAD with the label as associated data.
  Bytes plain(sealed.ciphertext.size() - 16);
  unsigned long long length = 0;
  // The null argument is libsodium's unused secret nonce. A result of 0 means that the tag matched
  // for this label, nonce and key together.
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                plain.data(), &length, nullptr, sealed.ciphertext.data(), sealed.ciphertext.size(),
                bytes_of(kHeaderLabel).data(), kHeaderLabel.size(), sealed.nonce.data(), key.data()),
            0);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()), kRecord);
}

TEST(PairingSeal, SealingTwiceDrawsAFreshNonce) {
  const SharedKey key = key_from(1);
  const Sealed first = sealed_record(key, kHeaderLabel);
  const Sealed second = sealed_record(key, kHeaderLabel);
  // Key, label and text are equal in both calls, so only the nonce can make the ciphertexts
  // differ. A repeated nonce under one key would expose how two records relate.
  EXPECT_NE(first.nonce, second.nonce);
  EXPECT_NE(first.ciphertext, second.ciphertext);
}

TEST(PairingSeal, RefusesWhatDoesNotOpenAsAMismatchAndABadNonceAsMalformed) {
  const SharedKey key = key_from(1);
  const Sealed good = sealed_record(key, kHeaderLabel);
  struct Case {
    std::string_view name;
    Sealed sealed;
    std::string_view label;
    std::uint8_t key_seed;
    std::string_view error;
  };
  // Each change is made to a fresh copy of the good record, so a case differs from it in one
  // respect only.
  auto changed = [&](auto change) {
    Sealed s = good;
    change(s);
    return s;
  };
  // A ciphertext of 15 bytes is too short even for the tag, yet it is reported as a mismatch like
  // a flipped bit. Nonces of 12 and 25 bytes lie on either side of the required 24.
  const Case cases[] = {
      {"another role's label", good, kJoinerIdentityLabel, 1, "the codes did not match"},
      {"another code's key", good, kHeaderLabel, 2, "the codes did not match"},
      {"a flipped ciphertext bit", changed([](Sealed& s) { s.ciphertext[3] ^= 1; }), kHeaderLabel, 1,
       "the codes did not match"},
      {"a ciphertext of 15 bytes", changed([](Sealed& s) { s.ciphertext.resize(15); }), kHeaderLabel, 1,
       "the codes did not match"},
      {"an empty ciphertext", changed([](Sealed& s) { s.ciphertext.clear(); }), kHeaderLabel, 1,
       "the codes did not match"},
      {"a nonce of 12 bytes", changed([](Sealed& s) { s.nonce.resize(12); }), kHeaderLabel, 1,
       "malformed pairing message: nonce has the wrong length"},
      {"a nonce of 25 bytes", changed([](Sealed& s) { s.nonce.push_back(0); }), kHeaderLabel, 1,
       "malformed pairing message: nonce has the wrong length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = open_pairing_record(key_from(c.key_seed), c.label, c.sealed);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), c.error);
  }
}

TEST(PairingSeal, IsWrittenAsTwoByteArraysAndReadInEitherForm) {
  // Two nonce bytes are enough here, since lengths are checked on opening and not when the JSON is
  // written or read.
  const Sealed sealed{{1, 2}, {255, 0, 7}};
  EXPECT_EQ(json::encode(sealed), R"({"nonce":[1,2],"ciphertext":[255,0,7]})");
  auto from_array = json::parse<Sealed>("[[1,2],[255,0,7]]");
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(from_array->ciphertext, (Bytes{255, 0, 7}));
  EXPECT_EQ(json::parse<Sealed>("[[1,2]]").error(),
            "invalid length 1, expected struct Sealed with 2 elements at line 1 column 7");
}

}  // namespace
}  // namespace tsl::sync
