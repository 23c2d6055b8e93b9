/*
 * Checks how merge bases, peer records and the identity record are turned into stored rows and
 * back. Each test seals a record with one of two vaults, one with a password and one without, then
 * opens the row as it is or after altering it. Altered rows show what the encryption is tied to,
 * and which error wins when the key or the nonce is missing.
 */
#include "sync_store/codecs.h"

#include <gtest/gtest.h>

#include "vault/fixture.h"

namespace tsl::sync_store {
namespace {

using testing::id_of;
using testing::TempDir;

// Note and peer ids of the same number share their bytes here, which the swapped row below relies
// on.
PeerId peer_of(std::uint8_t first) {
  PeerId id;
  id.bytes = id_of(first).bytes;
  return id;
}

class SyncCodecs : public ::testing::Test {
 protected:
  // The vaults are made here and not in a constructor because ASSERT returns from the function it
  // stands in, which a constructor does not allow.
  void SetUp() override {
    auto sealed = vault::create_vault(dir_ / "sealed.vault", "pass", std::nullopt);
    auto plain = vault::create_vault(dir_ / "plain.vault", std::nullopt, std::nullopt);
    ASSERT_TRUE(sealed && plain);
    sealed_.emplace(std::move(*sealed));
    plain_.emplace(std::move(*plain));
  }
  TempDir dir_;
  std::optional<vault::Vault> sealed_;
  std::optional<vault::Vault> plain_;
};

TEST_F(SyncCodecs, RecordsRoundTripSealedAndPlain) {
  const BaseRecord base{1, "Title", "text"};
  // The numbers differ from one another, so two fields exchanged on the way would break the
  // equality.
  const PeerRecord peer{
      1,          "laptop", std::string(64, 'a'), "2024-01-02T03:04:05Z", std::nullopt, 5, 6, 7,
      "10.0.0.2", 4242};
  const IdentityRecord identity{1, std::vector<std::uint8_t>(32, 9), std::nullopt, "c"};
  for (vault::Vault* vault : {&*sealed_, &*plain_}) {
    const EncState enc = vault->has_key() ? EncState::Sealed : EncState::Plain;
    auto base_row = seal_sync_base(*vault, id_of(1), peer_of(2), base);
    auto peer_row = seal_peer_record(*vault, peer_of(2), peer);
    auto identity_row = seal_identity_record(*vault, identity);
    ASSERT_TRUE(base_row && peer_row && identity_row);
    EXPECT_EQ(base_row->sealed.enc, enc);
    EXPECT_EQ(peer_row->sealed.enc, enc);
    EXPECT_EQ(identity_row->enc, enc);
    EXPECT_EQ(identity_row->nonce.has_value(), vault->has_key());
    EXPECT_EQ(*open_sync_base(*vault, *base_row), base);
    EXPECT_EQ(*open_peer_record(*vault, *peer_row), peer);
    EXPECT_EQ(*open_identity_record(*vault, *identity_row), identity);
  }
  auto plain_base = seal_sync_base(*plain_, id_of(1), peer_of(2), base);
  // Without a key the payload is the encoded record as it stands, with nothing wrapped round it.
  EXPECT_EQ(plain_base->sealed.payload, testing::bytes_of(encode_base_record(base)));
}

TEST_F(SyncCodecs, AMergeBaseOpensOnlyForItsNoteAndPeer) {
  auto row = seal_sync_base(*sealed_, id_of(1), peer_of(2), {1, "t", "c"});
  ASSERT_TRUE(row);
  db::BaseRow swapped = *row;
  // Note 1 and peer 2 become note 2 and peer 1: the same bytes in the other order, so the binding
  // has to tell the two places apart, not just cover both ids.
  swapped.note = id_of(2);
  swapped.peer = peer_of(1);
  EXPECT_EQ(open_sync_base(*sealed_, swapped).error(), "failed to decrypt item");
  db::BaseRow other_note = *row;
  other_note.note = id_of(3);
  EXPECT_EQ(open_sync_base(*sealed_, other_note).error(), "failed to decrypt item");
  // Nor as the peer record of that peer: another domain.
  EXPECT_EQ(open_peer_record(*sealed_, {peer_of(2), row->sealed}).error(),
            "failed to decrypt item");
}

TEST_F(SyncCodecs, MergeBasesNameThemselvesRecordsWhenTheyCannotOpen) {
  auto row = seal_sync_base(*sealed_, id_of(1), peer_of(2), {1, "t", "c"});
  ASSERT_TRUE(row);
  db::BaseRow no_nonce = *row;
  no_nonce.sealed.nonce.reset();
  EXPECT_EQ(open_sync_base(*plain_, *row).error(),
            "this record is encrypted and the vault is locked");
  // The missing key is noticed before the missing nonce: the same row gives the nonce error only
  // in the vault that has a key.
  EXPECT_EQ(open_sync_base(*plain_, no_nonce).error(),
            "this record is encrypted and the vault is locked");
  EXPECT_EQ(open_sync_base(*sealed_, no_nonce).error(), "encrypted record has no nonce");

  auto peer = seal_peer_record(*sealed_, peer_of(2), {});
  ASSERT_TRUE(peer);
  EXPECT_EQ(open_peer_record(*plain_, *peer).error(),
            "this item is encrypted and the vault is locked");
  peer->sealed.nonce.reset();
  EXPECT_EQ(open_peer_record(*sealed_, *peer).error(), "encrypted item has no nonce");
}

TEST_F(SyncCodecs, ParseErrorsCarryTheirRecordsPrefix) {
  // The row's own mark decides how it is read, so a vault with a key opens a plain row too. The
  // payload is well-formed JSON, but as a record's array form it holds no values, hence length 0.
  const db::SealedRow junk{EncState::Plain, std::nullopt, testing::bytes_of("[]")};
  EXPECT_EQ(
      open_sync_base(*sealed_, {id_of(1), peer_of(2), junk}).error(),
      "sync base payload is not valid JSON: invalid length 0, expected struct BaseRecord with "
      "3 elements at line 1 column 2");
  EXPECT_EQ(
      open_peer_record(*sealed_, {peer_of(2), junk}).error(),
      "sync peer payload is not valid JSON: invalid length 0, expected struct PeerRecord with "
      "10 elements at line 1 column 2");
  EXPECT_EQ(open_identity_record(*sealed_, junk).error(),
            "sync identity payload is not valid JSON: invalid length 0, expected struct "
            "IdentityRecord with 4 elements at line 1 column 2");
}

}  // namespace
}  // namespace tsl::sync_store
