/*
 * Tests sealing and opening of items with XChaCha20-Poly1305, key derivation with Argon2id, and a
 * keyed content hash. Sealed output is also read, and malformed input written, through libsodium
 * directly, with associated data assembled here, so a mistake shared by seal_item and open_item
 * cannot hide in a round trip. Keys, ids and values come from small deterministic generators,
 * which makes failures repeatable. The tests that need published vector files skip themselves when
 * the file cannot be read, and those that loop over a file count what they checked so that an
 * empty loop does not pass.
 */
#include "crypto/crypto.h"

#include <argon2.h>
#include <sodium.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/hex.h"
#include "crypto/kdf_params.h"
#include "support/vectors.h"

namespace tsl::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds the same offsets to any seed, modulo 256, so two different seeds give keys that differ in
// every byte. Seed 1 starts 1, 8, 15.
VaultKey key_from(std::uint8_t seed) {
  std::array<std::uint8_t, kKeyBytes> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return VaultKey(bytes);
}

// XOR with a fixed sequence means ids from seeds 0x10 and 0x11 differ in just the lowest bit of
// each byte, a near miss that the mismatch tests rely on.
ItemId id_from(std::uint8_t seed) {
  ItemId id;
  for (std::size_t i = 0; i < id.bytes.size(); ++i) id.bytes[i] = static_cast<std::uint8_t>(seed ^ (i * 29));
  return id;
}

// The odd multiplier makes the sequence repeat only after 256 bytes, starting 17, 148, 23, so a
// value shifted by a few bytes, such as by a misplaced length prefix, compares unequal.
Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 17);
  return bytes;
}

// Copies into an ordinary vector, which gtest can compare with the expected value and print on
// failure.
Bytes bytes_of(const SecureBytes& secure) { return {secure.view().begin(), secure.view().end()}; }

// The three ids differ, so associated data with two of them swapped would not authenticate.
const ItemId kVault = id_from(0x10);
const ItemId kRow = id_from(0x20);
const ItemId kPeer = id_from(0x30);

// The associated data as the file format lays it out, built here independently of the code.
Bytes associated_data(const ItemId& vault, IdView row, std::uint8_t domain, std::optional<IdView> second) {
  // With 16-byte ids this comes to 33 bytes, or 49 with a second id.
  Bytes ad(vault.bytes.size() + row.size() + 1 + (second ? second->size() : 0));
  auto at = std::copy(vault.bytes.begin(), vault.bytes.end(), ad.begin());
  at = std::copy(row.begin(), row.end(), at);
  *at++ = domain;
  // Without a second id the data simply ends at the domain byte; no zeros stand in for it.
  if (second) std::copy(second->begin(), second->end(), at);
  return ad;
}

// libsodium directly, as an independent reader or a hostile writer of the format would use it.
std::optional<Bytes> raw_open(ByteView ciphertext, ByteView nonce, const VaultKey& key, const Bytes& ad) {
  // The ciphertext must hold at least the 16-byte tag, because this unsigned subtraction would
  // wrap for anything shorter.
  Bytes plain(ciphertext.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES);
  // A nonzero result means the tag did not verify: the key, nonce, associated data or ciphertext
  // differs from what was sealed.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), nullptr, nullptr, ciphertext.data(),
                                                 ciphertext.size(), ad.data(), ad.size(), nonce.data(),
                                                 key.view().data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

// Encrypts the plaintext exactly as given, with no length prefix or padding. That lets a test
// produce payloads that authenticate correctly yet are malformed inside, which seal_item would not
// produce.
Bytes raw_seal(const Bytes& plain, ByteView nonce, const VaultKey& key, const Bytes& ad) {
  // The output is the plaintext's length plus the tag, so the length libsodium could report back
  // is not requested.
  Bytes ciphertext(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  crypto_aead_xchacha20poly1305_ietf_encrypt(ciphertext.data(), nullptr, plain.data(), plain.size(), ad.data(),
                                             ad.size(), nullptr, nonce.data(), key.view().data());
  return ciphertext;
}

// The length is that of the value alone; the padded size includes the 4-byte prefix but not the
// tag.
struct PaddingCase {
  SealDomain domain;
  std::size_t length;
  std::size_t padded;
};

TEST(SealItem, PadsWithALengthPrefixToTheDomainMultipleAndBindsTheIds) {
  // The cases sit on either side of a block boundary. For ItemMeta, 252 + 4 = 256 fills one block,
  // while 253 + 4 = 257 spills over to 512. For NoteViewState, 509 + 4 = 513 needs three blocks of
  // 256, or 768.
  const PaddingCase cases[] = {
      {SealDomain::ItemMeta, 0, 256},          {SealDomain::ItemMeta, 252, 256},
      {SealDomain::ItemMeta, 253, 512},        {SealDomain::ItemBody, 0, 4096},
      {SealDomain::ItemBody, 4092, 4096},      {SealDomain::ItemBody, 4093, 8192},
      {SealDomain::SyncBase, 4092, 4096},      {SealDomain::SyncBase, 4093, 8192},
      {SealDomain::PeerRecord, 253, 512},      {SealDomain::KeyCheck, 22, 256},
      {SealDomain::DeviceKeyEntry, 508, 512},  {SealDomain::NoteViewState, 509, 768},
  };
  VaultKey key = key_from(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "domain " << int(c.domain) << ", " << c.length << " bytes");
    std::optional<IdView> second;
    // SyncBase is the one domain in this table sealed with a second id, so both forms of the
    // associated data are covered.
    if (c.domain == SealDomain::SyncBase) second = kPeer.bytes;
    Bytes value = pattern(c.length);
    auto sealed = seal_item(value, key, kVault.bytes, kRow.bytes, second, c.domain);
    ASSERT_TRUE(sealed.has_value()) << sealed.error();
    // The 16 extra bytes are the authentication tag.
    EXPECT_EQ(sealed->ciphertext.size(), c.padded + 16);

    auto plain = raw_open(sealed->ciphertext, sealed->nonce, key,
                          associated_data(kVault, kRow.bytes, static_cast<std::uint8_t>(c.domain), second));
    ASSERT_TRUE(plain.has_value()) << "the associated data is not vault id, row id, domain, second id";
    ASSERT_EQ(plain->size(), c.padded);
    // The prefix is the value's length as a little-endian 32-bit number: 4093 is 0x0ffd, stored as
    // fd 0f 00 00. Two zero bytes suffice here because the lengths in the table are below 65536.
    Bytes prefix = {static_cast<std::uint8_t>(c.length), static_cast<std::uint8_t>(c.length >> 8), 0, 0};
    EXPECT_EQ(Bytes(plain->begin(), plain->begin() + 4), prefix);
    EXPECT_EQ(Bytes(plain->begin() + 4, plain->begin() + 4 + c.length), value);
    // What follows the value must be zeros up to the padded size: 252 of them for an empty
    // ItemMeta value, none for one of 252 bytes.
    EXPECT_EQ(Bytes(plain->begin() + 4 + c.length, plain->end()), Bytes(c.padded - 4 - c.length, 0));

    auto opened = open_item(sealed->ciphertext, sealed->nonce, key, kVault.bytes, kRow.bytes, second, c.domain);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_EQ(bytes_of(*opened), value);
  }
}

TEST(SealItem, TwoSealsOfOneValueDiffer) {
  VaultKey key = key_from(2);
  Bytes value = pattern(40);
  auto first = seal_item(value, key, kVault.bytes, kRow.bytes, std::nullopt, SealDomain::ItemMeta);
  auto second = seal_item(value, key, kVault.bytes, kRow.bytes, std::nullopt, SealDomain::ItemMeta);
  ASSERT_TRUE(first.has_value() && second.has_value());
  // The inputs are identical, so the difference has to come from a nonce chosen afresh per call.
  // Reusing a nonce under one key would expose relations between plaintexts.
  EXPECT_NE(first->nonce, second->nonce);
  EXPECT_NE(first->ciphertext, second->ciphertext);
}

TEST(SealItem, RefusesAValueOfFourGibibytes) {
  // Reserved but never touched: the size is refused before a byte is read.
  constexpr std::size_t kSize = std::size_t{1} << 32;
  // A size of 1 << 32 is the first that a 32-bit length prefix cannot express. The read-only,
  // unreserved mapping supplies a valid address range of that size without committing memory for
  // it.
  void* area = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) GTEST_SKIP() << "cannot reserve 4 GiB of address space";
  auto sealed = seal_item(ByteView(static_cast<const std::uint8_t*>(area), kSize), key_from(3), kVault.bytes,
                          kRow.bytes, std::nullopt, SealDomain::ItemBody);
  // Unmapped before the assertions, since a failing ASSERT returns from the test at once and would
  // leave the mapping behind.
  munmap(area, kSize);
  ASSERT_FALSE(sealed.has_value());
  EXPECT_EQ(sealed.error(), "item is too large to store");
}

// Holds the full set of inputs to one open_item call. Ids and bytes are owned, so a copy can be
// altered without touching the original; the key is borrowed and must outlive it.
struct Opening {
  const VaultKey* key;
  ItemId vault;
  ItemId row;
  std::optional<ItemId> second;
  SealDomain domain;
  Bytes nonce;
  Bytes ciphertext;
};

// Starts from one set of inputs that opens, then spoils a single input at a time. The error text
// must be the same throughout, so a caller cannot learn from it which input was wrong.
TEST(OpenItem, AnyMismatchOrChangeFailsAlike) {
  VaultKey key = key_from(4);
  VaultKey other_key = key_from(5);
  auto sealed = seal_item(pattern(100), key, kVault.bytes, kRow.bytes, kPeer.bytes, SealDomain::SyncBase);
  ASSERT_TRUE(sealed.has_value());
  const Opening right{&key, kVault, kRow, kPeer, SealDomain::SyncBase,
                      Bytes(sealed->nonce.begin(), sealed->nonce.end()), sealed->ciphertext};

  struct Change {
    std::string_view what;
    std::function<void(Opening&)> apply;
  };
  // The changes reach the edges of each input: index 23 is the last of the 24 nonce bytes, the
  // final ciphertext byte belongs to the tag, and 15 bytes is one less than a tag. The last two
  // also require the length to be checked before the tag size is subtracted from it.
  const Change changes[] = {
      {"another key", [&](Opening& o) { o.key = &other_key; }},
      {"another vault id", [](Opening& o) { o.vault = id_from(0x11); }},
      {"another row id", [](Opening& o) { o.row = id_from(0x21); }},
      {"another domain", [](Opening& o) { o.domain = SealDomain::ItemBody; }},
      {"another peer id", [](Opening& o) { o.second = id_from(0x31); }},
      {"no peer id", [](Opening& o) { o.second.reset(); }},
      {"a changed nonce byte", [](Opening& o) { o.nonce[23] ^= 1; }},
      {"a changed first byte", [](Opening& o) { o.ciphertext[0] ^= 0x80; }},
      {"a changed tag byte", [](Opening& o) { o.ciphertext.back() ^= 1; }},
      {"a missing last byte", [](Opening& o) { o.ciphertext.pop_back(); }},
      {"a ciphertext shorter than a tag", [](Opening& o) { o.ciphertext.resize(15); }},
      {"an empty ciphertext", [](Opening& o) { o.ciphertext.clear(); }},
  };
  auto open = [](const Opening& o) {
    std::optional<IdView> second;
    // This is a view into the Opening, which stays alive for the whole call.
    if (o.second) second = o.second->bytes;
    return open_item(o.ciphertext, o.nonce, *o.key, o.vault.bytes, o.row.bytes, second, o.domain);
  };
  // Without this the failures below would prove nothing, as inputs that never opened would fail as
  // well.
  ASSERT_TRUE(open(right).has_value());
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    // A fresh copy per case keeps the changes from piling up.
    Opening wrong = right;
    change.apply(wrong);
    auto opened = open(wrong);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "failed to decrypt item");
  }
}

TEST(OpenItem, RefusesANonceOfTheWrongLengthBeforeDecrypting) {
  VaultKey key = key_from(6);
  auto sealed = seal_item(pattern(10), key, kVault.bytes, kRow.bytes, std::nullopt, SealDomain::ItemMeta);
  ASSERT_TRUE(sealed.has_value());
  Bytes nonce(sealed->nonce.begin(), sealed->nonce.end());
  // No nonce at all, one byte short, and one byte long.
  for (std::size_t length : {0, 23, 25}) {
    SCOPED_TRACE(length);
    Bytes wrong = nonce;
    // Growing to 25 keeps the correct 24 bytes in front, so an implementation that ignored the
    // excess would decrypt successfully and be caught here.
    wrong.resize(length, 0);
    // The empty ciphertext shows the order of the checks: with a good nonce it gives "failed to
    // decrypt item", so the nonce error here means the length was tested first.
    for (const Bytes& ciphertext : {sealed->ciphertext, Bytes{}}) {
      auto opened = open_item(ciphertext, wrong, key, kVault.bytes, kRow.bytes, std::nullopt, SealDomain::ItemMeta);
      ASSERT_FALSE(opened.has_value());
      EXPECT_EQ(opened.error(), "item nonce has the wrong length");
    }
  }
}

// Builds a plaintext whose first four bytes claim the given length in little-endian order,
// whatever its real size, and fills the rest. A length of 253 in 256 bytes starts fd 00 00 00 and
// claims one byte more than is there.
Bytes padded_with_length(std::uint32_t length, std::size_t size, std::uint8_t filler) {
  Bytes plain(size, filler);
  for (std::size_t i = 0; i < 4 && i < size; ++i) plain[i] = static_cast<std::uint8_t>(length >> (8 * i));
  return plain;
}

// The payloads are sealed by raw_seal under the right key and ids, so they pass authentication and
// reach the checks on the length prefix, whose errors differ from a failed decryption.
TEST(OpenItem, ChecksTheLengthPrefixOfWhatDecrypts) {
  struct Case {
    std::string_view what;
    Bytes plain;
    std::optional<std::size_t> value_length;  // nothing: fails with `error`
    std::string_view error;
  };
  // A 256-byte plaintext leaves 252 bytes after the prefix, so 252 is accepted and 253 is not. The
  // largest length catches a check that adds in 32 bits: 0xffffffff + 4 wraps to 3, which would
  // seem to fit. Nonzero padding is accepted, because the prefix alone decides where the value
  // ends.
  const Case cases[] = {
      {"no bytes", {}, std::nullopt, "item payload is truncated"},
      {"three bytes", {0, 0, 0}, std::nullopt, "item payload is truncated"},
      {"a bare zero prefix", padded_with_length(0, 4, 0), 0, ""},
      {"a length filling the plaintext", padded_with_length(252, 256, 0), 252, ""},
      {"a length one past the end", padded_with_length(253, 256, 0), std::nullopt,
       "item payload claims a length past its own end"},
      {"the largest length", padded_with_length(0xffffffff, 256, 0), std::nullopt,
       "item payload claims a length past its own end"},
      {"padding that is not zeros", padded_with_length(1, 256, 0xee), 1, ""},
  };
  VaultKey key = key_from(7);
  std::array<std::uint8_t, kNonceBytes> nonce{};
  nonce.fill(9);
  // The domain byte 0 has to equal the value of ItemMeta, under which the payload is opened below;
  // otherwise every case would stop at the tag.
  Bytes ad = associated_data(kVault, kRow.bytes, 0, std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes ciphertext = raw_seal(c.plain, nonce, key, ad);
    auto opened = open_item(ciphertext, nonce, key, kVault.bytes, kRow.bytes, std::nullopt, SealDomain::ItemMeta);
    if (c.value_length) {
      ASSERT_TRUE(opened.has_value()) << opened.error();
      EXPECT_EQ(bytes_of(*opened), Bytes(c.plain.begin() + 4, c.plain.begin() + 4 + *c.value_length));
    } else {
      ASSERT_FALSE(opened.has_value());
      EXPECT_EQ(opened.error(), c.error);
    }
  }
}

TEST(EncState, ReadsOnlyZeroAndOne) {
  EXPECT_EQ(*enc_state_from_int(0), EncState::Plain);
  EXPECT_EQ(*enc_state_from_int(1), EncState::Sealed);
  // 256 catches a conversion that narrows to one byte before checking, which would turn it into 0
  // and read it as Plain. The message must carry the number as stored.
  for (std::int64_t value : {std::int64_t{2}, std::int64_t{-1}, std::int64_t{256}}) {
    auto state = enc_state_from_int(value);
    ASSERT_FALSE(state.has_value());
    EXPECT_EQ(state.error(), "unrecognized item encryption state: " + std::to_string(value));
  }
}

TEST(SealIfKeyed, SealsUnderTheHandlesKeyOrCopiesThePlainValue) {
  VaultKey key = key_from(8);
  Bytes value = pattern(300);

  auto sealed = seal_if_keyed(SealingKeys{&key, kVault}, value, kRow.bytes, SealDomain::NoteViewState);
  ASSERT_TRUE(sealed.has_value()) << sealed.error();
  EXPECT_EQ(sealed->enc, EncState::Sealed);
  ASSERT_TRUE(sealed->nonce.has_value());
  // 300 bytes and the 4-byte prefix make 304, padded to 512 in steps of 256, plus the tag.
  EXPECT_EQ(sealed->payload.size(), 512u + 16);
  auto opened = open_item(sealed->payload, *sealed->nonce, key, kVault.bytes, kRow.bytes, std::nullopt,
                          SealDomain::NoteViewState);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(bytes_of(*opened), value);

  // A null key stands for a vault without encryption. The payload must then be the bare value,
  // with no prefix, padding or nonce, and the state must say so, since open_sealed goes by that
  // state.
  auto plain = seal_if_keyed(SealingKeys{nullptr, kVault}, value, kRow.bytes, SealDomain::NoteViewState);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->enc, EncState::Plain);
  EXPECT_FALSE(plain->nonce.has_value());
  EXPECT_EQ(plain->payload, value);
}

// The table fixes which condition wins when several apply. The stored state comes first, so a
// plain payload is returned whatever key or nonce accompanies it. A missing key comes next: a
// sealed item with neither key nor nonce reports the locked vault. Only then are the nonce's
// presence, its length and the decryption judged.
TEST(OpenSealed, FollowsTheStoredStateThenTheKeyThenTheNonce) {
  VaultKey key = key_from(9);
  VaultKey other_key = key_from(10);
  Bytes value = pattern(50);
  auto sealed = seal_item(value, key, kVault.bytes, kRow.bytes, std::nullopt, SealDomain::ItemBody);
  ASSERT_TRUE(sealed.has_value());
  Bytes nonce(sealed->nonce.begin(), sealed->nonce.end());
  Bytes short_nonce(nonce.begin(), nonce.end() - 1);

  struct Case {
    std::string_view what;
    EncState enc;
    const VaultKey* key;
    std::optional<Bytes> nonce;
    Bytes payload;
    std::optional<Bytes> value;  // nothing: fails with `error`
    std::string_view error;
  };
  const Case cases[] = {
      {"plain in a plain vault", EncState::Plain, nullptr, std::nullopt, value, value, ""},
      {"plain in a keyed vault, key unused", EncState::Plain, &key, std::nullopt, value, value, ""},
      {"plain with a stray nonce", EncState::Plain, &key, nonce, value, value, ""},
      {"sealed, vault locked", EncState::Sealed, nullptr, nonce, sealed->ciphertext, std::nullopt,
       "this item is encrypted and the vault is locked"},
      {"sealed, vault locked, no nonce either", EncState::Sealed, nullptr, std::nullopt, sealed->ciphertext,
       std::nullopt, "this item is encrypted and the vault is locked"},
      {"sealed, no nonce", EncState::Sealed, &key, std::nullopt, sealed->ciphertext, std::nullopt,
       "encrypted item has no nonce"},
      {"sealed", EncState::Sealed, &key, nonce, sealed->ciphertext, value, ""},
      {"sealed, short nonce", EncState::Sealed, &key, short_nonce, sealed->ciphertext, std::nullopt,
       "item nonce has the wrong length"},
      {"sealed, another key", EncState::Sealed, &other_key, nonce, sealed->ciphertext, std::nullopt,
       "failed to decrypt item"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<ByteView> stored_nonce;
    // The view points into the case's own bytes, which outlive the call.
    if (c.nonce) stored_nonce = *c.nonce;
    auto opened = open_sealed(SealingKeys{c.key, kVault}, c.payload, stored_nonce, c.enc, kRow.bytes,
                              SealDomain::ItemBody);
    if (c.value) {
      ASSERT_TRUE(opened.has_value()) << opened.error();
      EXPECT_EQ(bytes_of(*opened), *c.value);
    } else {
      ASSERT_FALSE(opened.has_value());
      EXPECT_EQ(opened.error(), c.error);
    }
  }
}

TEST(FixedIds, StayTheFileFormatsDistinctConstants) {
  // Changing one of these makes every existing vault's key check or identity unreadable.
  EXPECT_EQ(hex_string(kIdentityRecordId), "74736c2f6964656e746974792d726563");
  EXPECT_EQ(hex_string(kKeyCheckId), "74736c2f6b65792d636865636b2d6964");
  EXPECT_EQ(hex_string(kDeviceKeyEntryId), "74736c2f6465766b65792d656e747279");
  // The literals above already differ, but these checks still hold the ids apart if a constant and
  // its literal are edited together.
  EXPECT_NE(kIdentityRecordId, kKeyCheckId);
  EXPECT_NE(kIdentityRecordId, kDeviceKeyEntryId);
  EXPECT_NE(kKeyCheckId, kDeviceKeyEntryId);
}

// A fixed salt, so that differences between derived keys come from the costs alone.
const std::array<std::uint8_t, kSaltBytes> kSalt = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Cases that break several limits pin the order of the checks: minimum memory, lane count, memory
// per lane, maximum memory, then passes. {0, 0, 0} reports memory and {8, 0, 0} threads. Each lane
// needs 8 KiB, so 127 KiB is too little for 16 lanes, which need 128. {8, 1, 16777216} reports
// threads, not memory, because the lane cap of 16 is tested before the memory per lane.
TEST(DeriveKey, RefusesCostsBeforeAnyWork) {
  struct Case {
    KdfParams params;
    std::string_view reason;
  };
  // Members: m_cost_kib, t_cost, p_cost. The first failing test names the reason.
  const Case cases[] = {
      {{7, 1, 1}, "memory cost is too small"},
      {{0, 0, 0}, "memory cost is too small"},
      {{8, 1, 0}, "not enough threads"},
      {{8, 0, 0}, "not enough threads"},
      {{1048576, 1, 17}, "too many threads"},
      {{8, 1, 16777216}, "too many threads"},
      {{16, 1, 4}, "memory cost is too small"},
      {{127, 1, 16}, "memory cost is too small"},
      {{1048577, 1, 1}, "memory cost is too large"},
      {{0xffffffff, 0, 1}, "memory cost is too large"},
      {{65536, 0, 1}, "time cost is too small"},
      {{8, 17, 1}, "time cost is too large"},
      {{8, 0xffffffff, 1}, "time cost is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.params.m_cost_kib << " KiB, " << c.params.t_cost << " passes, "
                                    << c.params.p_cost << " lanes");
    auto key = derive_key("passphrase", kSalt, c.params);
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error(), "invalid Argon2id parameters: " + std::string(c.reason));
  }
}

TEST(DeriveKey, AcceptsTheBoundsOfTheLaneAndPassCapsAndIsDeterministic) {
  // These sit exactly on the limits: 16 passes, then 16 lanes with the least memory they allow (16
  // * 8 = 128 KiB), then four lanes with theirs (32 KiB). The small memory sizes keep the test
  // quick.
  const KdfParams accepted[] = {{8, 16, 1}, {128, 1, 16}, {32, 1, 4}};
  std::vector<std::string> keys;
  for (const auto& params : accepted) {
    SCOPED_TRACE(testing::Message() << params.m_cost_kib << " KiB, " << params.t_cost << " passes, "
                                    << params.p_cost << " lanes");
    auto first = derive_key("passphrase", kSalt, params);
    auto again = derive_key("passphrase", kSalt, params);
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(hex_string(first->view()), hex_string(again->view()));
    keys.push_back(hex_string(first->view()));
  }
  // Passphrase and salt are shared, so the costs themselves must feed into the key.
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_NE(keys[1], keys[2]);
}

TEST(DeriveKey, MatchesTheComputedArgon2idVectors) {
  auto file = vectors::read_vector_file("argon2id.json");
  if (!file) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  int checked = 0;
  for (auto vector : vectors::array_member(*file, "vectors")) {
    // derive_key has no secret and no associated data; the others are checked below.
    if (!vectors::string_member(vector, "secret").value().empty()) continue;
    // 19 is 0x13, Argon2 version 1.3; tags from the earlier version would not match.
    ASSERT_EQ(vectors::number_member(vector, "version"), 19u);
    KdfParams params{static_cast<std::uint32_t>(vectors::number_member(vector, "m_cost_kib").value()),
                     static_cast<std::uint32_t>(vectors::number_member(vector, "t_cost").value()),
                     static_cast<std::uint32_t>(vectors::number_member(vector, "parallelism").value())};
    SCOPED_TRACE(params.m_cost_kib);
    Bytes salt = vectors::hex_bytes(vectors::string_member(vector, "salt").value());
    // Must hold before the fixed-size span below is built, because building one from a different
    // length is undefined.
    ASSERT_EQ(salt.size(), kSaltBytes);
    auto key = derive_key(vectors::string_member(vector, "password_text").value(),
                          std::span<const std::uint8_t, kSaltBytes>(salt.data(), kSaltBytes), params);
    ASSERT_TRUE(key.has_value()) << key.error();
    EXPECT_EQ(hex_string(key->view()), vectors::string_member(vector, "tag").value());
    ++checked;
  }
  // Guards against a file whose vectors were all skipped, which would otherwise pass without
  // checking anything.
  EXPECT_EQ(checked, 2);
}

// The library under derive_key against the published vector, which also uses a secret and
// associated data and four lanes.
TEST(DeriveKey, ReferenceArgon2idMatchesThePublishedVector) {
  auto file = vectors::read_vector_file("argon2id.json");
  if (!file) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  auto all = vectors::array_member(*file, "vectors");
  ASSERT_FALSE(all.empty());
  // Depends on the file's order: the first entry has to be the one with a secret, which the
  // assertion below confirms.
  auto vector = all.front();
  Bytes password = vectors::hex_bytes(vectors::string_member(vector, "password").value());
  Bytes salt = vectors::hex_bytes(vectors::string_member(vector, "salt").value());
  Bytes secret = vectors::hex_bytes(vectors::string_member(vector, "secret").value());
  Bytes ad = vectors::hex_bytes(vectors::string_member(vector, "associated_data").value());
  ASSERT_FALSE(secret.empty());
  Bytes tag(32);

  // The context interface is used because it accepts a secret and associated data. Zeroing it
  // leaves the allocation callbacks null, so the library allocates memory itself.
  argon2_context context{};
  context.out = tag.data();
  context.outlen = static_cast<std::uint32_t>(tag.size());
  context.pwd = password.data();
  context.pwdlen = static_cast<std::uint32_t>(password.size());
  context.salt = salt.data();
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.secret = secret.data();
  context.secretlen = static_cast<std::uint32_t>(secret.size());
  context.ad = ad.data();
  context.adlen = static_cast<std::uint32_t>(ad.size());
  context.t_cost = static_cast<std::uint32_t>(vectors::number_member(vector, "t_cost").value());
  context.m_cost = static_cast<std::uint32_t>(vectors::number_member(vector, "m_cost_kib").value());
  context.lanes = static_cast<std::uint32_t>(vectors::number_member(vector, "parallelism").value());
  // Lanes change the resulting tag, whereas threads merely decide how many lanes are computed at
  // once.
  context.threads = context.lanes;
  context.version = ARGON2_VERSION_13;
  context.flags = ARGON2_DEFAULT_FLAGS;
  ASSERT_EQ(argon2_ctx(&context, Argon2_id), ARGON2_OK);
  EXPECT_EQ(hex_string(tag), vectors::string_member(vector, "tag").value());
}

// A name that is not recognized is not an error but falls back to the standard costs, 64 MiB and 3
// passes, against 512 MiB and 4 passes for the maximum. Different case, a trailing space, an empty
// name and no name all take that fallback.
TEST(KdfTiers, OnlyTheExactNameMaximumIsTheExpensiveTier) {
  const KdfParams maximum{524288, 4, 1};
  const KdfParams standard{65536, 3, 1};
  EXPECT_EQ(kdf_params_for_tier("maximum"), maximum);
  for (std::optional<std::string_view> tier : {std::optional<std::string_view>("Maximum"),
                                               std::optional<std::string_view>(""),
                                               std::optional<std::string_view>("maximum "),
                                               std::optional<std::string_view>("standard"),
                                               std::optional<std::string_view>()}) {
    SCOPED_TRACE(tier.value_or("(none)"));
    EXPECT_EQ(kdf_params_for_tier(tier), standard);
  }
}

TEST(XChaCha20Poly1305, LibsodiumMatchesThePublishedVectorAndSealingRoundTripsIt) {
  auto file = vectors::read_vector_file("xchacha20poly1305.json");
  if (!file) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  Bytes key_bytes = vectors::hex_bytes(vectors::string_member(*file, "key").value());
  Bytes nonce = vectors::hex_bytes(vectors::string_member(*file, "nonce").value());
  Bytes aad = vectors::hex_bytes(vectors::string_member(*file, "aad").value());
  Bytes plain = vectors::hex_bytes(vectors::string_member(*file, "plaintext").value());
  // libsodium's combined form appends the tag to the ciphertext, so the two published strings are
  // joined in that order.
  std::string expected =
      vectors::string_member(*file, "ciphertext").value() + vectors::string_member(*file, "tag").value();
  // Both sizes are settled before use: the key goes into a fixed-size span, and libsodium reads
  // the nonce through a bare pointer without knowing its length.
  ASSERT_EQ(key_bytes.size(), kKeyBytes);
  ASSERT_EQ(nonce.size(), kNonceBytes);
  VaultKey key{std::span<const std::uint8_t, kKeyBytes>(key_bytes.data(), kKeyBytes)};

  EXPECT_EQ(hex_string(raw_seal(plain, nonce, key, aad)), expected);
  auto back = raw_open(vectors::hex_bytes(expected), nonce, key, aad);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, plain);

  // seal_item picks its own nonce and adds a prefix and padding, so its output cannot equal the
  // published bytes; the round trip is what can be checked.
  auto sealed = seal_item(plain, key, kVault.bytes, kRow.bytes, std::nullopt, SealDomain::ItemMeta);
  ASSERT_TRUE(sealed.has_value()) << sealed.error();
  auto opened = open_item(sealed->ciphertext, sealed->nonce, key, kVault.bytes, kRow.bytes, std::nullopt,
                          SealDomain::ItemMeta);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(bytes_of(*opened), plain);
}

TEST(KeyedContentHash, IsTheFirstHalfOfHmacSha256) {
  auto file = vectors::read_vector_file("hmac_sha256.json");
  if (!file) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  int checked = 0;
  for (auto entry : vectors::array_member(*file, "cases")) {
    SCOPED_TRACE(vectors::number_member(entry, "case").value());
    Bytes key = vectors::hex_bytes(vectors::string_member(entry, "key").value());
    Bytes data = vectors::hex_bytes(vectors::string_member(entry, "data").value());
    std::string tag = vectors::string_member(entry, "hmac_sha256").value();
    // 32 hex digits are the first 16 of the 32 bytes in an HMAC-SHA256 tag, the size of an item
    // id.
    EXPECT_EQ(item_id_hex(keyed_content_hash(key, data)), tag.substr(0, 32));
    ++checked;
  }
  EXPECT_EQ(checked, 7);  // cases 6 and 7 use keys longer than a block
}

}  // namespace
}  // namespace tsl::crypto
