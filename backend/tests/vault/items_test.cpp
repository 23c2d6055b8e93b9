/*
 * Checks how items are sealed into rows, loaded back and copied between vaults. The fixture gives
 * each test a fresh vault with a passphrase, and tests that need the unsealed counterpart create a
 * plain vault in the same temporary directory. Rows are either built by seal_item_row and
 * inspected directly, or stored with put_item and then read back through the vault.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/freed_memory.h"
#include "vault/vault.h"

namespace tsl::vault {
namespace {

using testing::TempDir;

// Keeps an absent nonce absent instead of turning it into an empty view. The view points into the
// caller's row, so that row must stay alive while the result is used.
std::optional<ByteView> nonce_of(const std::optional<db::Bytes>& nonce) {
  if (!nonce) return std::nullopt;
  return ByteView(*nonce);
}

class VaultItems : public ::testing::Test {
 protected:
  // A failed assertion here makes GoogleTest skip the test body, so the tests may dereference
  // sealed_ unchecked.
  void SetUp() override {
    auto made = create_vault(dir_ / "sealed.vault", "pass", std::nullopt);
    ASSERT_TRUE(made) << made.error();
    sealed_.emplace(std::move(*made));
  }
  // Declared before sealed_ on purpose: members are destroyed in reverse order, so the vault is
  // gone before its directory.
  TempDir dir_;
  std::optional<Vault> sealed_;
};

TEST_F(VaultItems, SealedRowsCarryNoncesAndPlainRowsTheirBytes) {
  auto plain = create_vault(dir_ / "plain.vault", std::nullopt, std::nullopt);
  ASSERT_TRUE(plain);
  auto meta = testing::bytes_of(R"({"v":1})");
  auto body = testing::bytes_of("text");

  auto sealed_row = seal_item_row(*sealed_, testing::id_of(1), ItemKind::Note, meta, ByteView(body));
  ASSERT_TRUE(sealed_row);
  EXPECT_EQ(sealed_row->enc, EncState::Sealed);
  EXPECT_EQ(sealed_row->meta_nonce->size(), 24u);
  // The 7-byte meta is stored as 272 bytes and the 4-byte body as 4112, so a short text's length
  // does not show in the row.
  EXPECT_EQ(sealed_row->meta.size(), 256u + 16u);
  EXPECT_EQ(sealed_row->body->body.size(), 4096u + 16u);

  // A plain vault stores the meta exactly as given, without padding, and a missing body yields no
  // body row.
  auto plain_row = seal_item_row(*plain, testing::id_of(1), ItemKind::Tag, meta, std::nullopt);
  ASSERT_TRUE(plain_row);
  EXPECT_EQ(plain_row->enc, EncState::Plain);
  EXPECT_FALSE(plain_row->meta_nonce);
  EXPECT_EQ(plain_row->meta, meta);
  EXPECT_FALSE(plain_row->body);
}

TEST_F(VaultItems, NoteBodiesLoadAsTextOrNothing) {
  testing::put_item(*sealed_, testing::id_of(1), ItemKind::Note, "{}", "héllo");
  testing::put_item(*sealed_, testing::id_of(2), ItemKind::Note, "{}", "");
  // Storing does not check the encoding; these two bytes are refused only when the body is loaded
  // as text.
  testing::put_item(*sealed_, testing::id_of(3), ItemKind::Note, "{}", "\xff\xfe");
  testing::put_item(*sealed_, testing::id_of(4), ItemKind::Tag, "{}", std::nullopt);

  // The first star unwraps the result, the second the optional text inside it.
  EXPECT_EQ(**load_note_body(*sealed_, testing::id_of(1)), "héllo");
  EXPECT_EQ(**load_note_body(*sealed_, testing::id_of(2)), "");
  EXPECT_EQ(load_note_body(*sealed_, testing::id_of(3)).error(), "note body is not valid UTF-8");
  // One star only: the load succeeds but holds no text. An unknown id gives the same answer as an
  // item without a body, not an error.
  EXPECT_FALSE(*load_note_body(*sealed_, testing::id_of(4)));
  EXPECT_FALSE(*load_note_body(*sealed_, testing::id_of(9)));
}

// Every byte of a sealed meta and body is covered by the tag: no flip yields other plaintext.
TEST_F(VaultItems, FlippingAnyByteOfASealedPayloadFailsToDecrypt) {
  ItemId id = testing::id_of(7);
  auto meta = testing::bytes_of(R"({"v":1,"title":"secret"})");
  auto body = testing::bytes_of("the body");
  auto row = seal_item_row(*sealed_, id, ItemKind::Note, meta, ByteView(body));
  ASSERT_TRUE(row);
  crypto::SealingKeys keys = sealed_->sealing_keys();
  // The payload is taken by value, so the row itself is never altered. A failed ASSERT leaves only
  // this lambda, so the other payload is still tried.
  auto try_all_flips = [&](db::Bytes payload, const std::optional<db::Bytes>& nonce, crypto::SealDomain domain) {
    for (std::size_t i = 0; i < payload.size(); ++i) {
      payload[i] ^= 0x01;
      auto opened = crypto::open_sealed(keys, payload, nonce_of(nonce), EncState::Sealed, id.bytes, domain);
      ASSERT_FALSE(opened) << "byte " << i;
      ASSERT_EQ(opened.error(), "failed to decrypt item");
      // The same XOR undoes the flip, so each round differs from the sealed payload in exactly one
      // byte.
      payload[i] ^= 0x01;
    }
    // The nonce gets the same treatment against an intact payload, and must fail with the same
    // text.
    db::Bytes bad_nonce = *nonce;
    for (std::size_t i = 0; i < bad_nonce.size(); ++i) {
      bad_nonce[i] ^= 0x80;
      ASSERT_EQ(crypto::open_sealed(keys, payload, ByteView(bad_nonce), EncState::Sealed, id.bytes, domain).error(),
                "failed to decrypt item");
      bad_nonce[i] ^= 0x80;
    }
  };
  try_all_flips(row->meta, row->meta_nonce, crypto::SealDomain::ItemMeta);
  try_all_flips(row->body->body, row->body->body_nonce, crypto::SealDomain::ItemBody);
}

TEST_F(VaultItems, EmptinessLooksAtEveryKind) {
  EXPECT_TRUE(*vault_is_empty(*sealed_));
  // A lone template is enough to make the vault count as not empty, even with no note in it.
  testing::put_item(*sealed_, testing::id_of(1), ItemKind::Template, "{}", std::nullopt);
  EXPECT_FALSE(*vault_is_empty(*sealed_));
}

// The rows carried into a plain vault hold the plaintext itself: zeroed once written.
TEST_F(VaultItems, CopyToPlainLeavesNoPlaintextInFreedMemory) {
  const std::string marker = "a note text that must not outlive the copy";
  // The marker goes into both title and body, so leftovers of either the meta or the body would be
  // found.
  testing::put_item(*sealed_, testing::id_of(1), ItemKind::Note, R"({"title":")" + marker + R"("})", marker);
  auto target = create_vault(dir_ / "plain.vault", std::nullopt, std::nullopt);
  ASSERT_TRUE(target);
  {
    // Watching starts after the setup, so only memory freed during the copy counts. The marker
    // string outlives this scope and cannot trip the watch itself.
    tsl::testing::FreedMemoryWatch watch(marker);
    auto copied = copy_items_into(*sealed_, *target);
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_FALSE(watch.seen());
  }
}

TEST_F(VaultItems, CopyFromSealedToPlainKeepsEveryIdAndValue) {
  testing::put_item(*sealed_, testing::id_of(1), ItemKind::Note, R"({"title":"a"})", "body a");
  testing::put_item(*sealed_, testing::id_of(2), ItemKind::Snapshot, R"({"note":"x"})", "snap");
  // At 5000 bytes this body is longer than the 4096 that a short body is padded to.
  testing::put_item(*sealed_, testing::id_of(3), ItemKind::Blob, R"({"mime":"image/png"})", std::string(5000, 'x'));
  testing::put_item(*sealed_, testing::id_of(4), ItemKind::Tag, R"({"name":"t"})", std::nullopt);
  testing::put_item(*sealed_, testing::id_of(5), ItemKind::Template, R"({"name":"p"})", std::nullopt);
  auto target = create_vault(dir_ / "plain.vault", std::nullopt, std::nullopt);
  ASSERT_TRUE(target);

  auto copied = copy_items_into(*sealed_, *target);
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(*copied, 5u);
  for (ItemKind kind : {ItemKind::Note, ItemKind::Snapshot, ItemKind::Blob, ItemKind::Tag, ItemKind::Template}) {
    auto source_rows = sealed_->connection().list_item_rows_with_bodies(kind);
    auto target_rows = target->connection().list_item_rows_with_bodies(kind);
    ASSERT_TRUE(source_rows && target_rows);
    // One item of each kind was stored, so front() is the matching row on both sides.
    ASSERT_EQ(target_rows->size(), 1u);
    const db::ItemRow& source = source_rows->front();
    const db::ItemRow& copy = target_rows->front();
    EXPECT_EQ(copy.id, source.id);
    EXPECT_EQ(copy.enc, EncState::Plain);
    // The source row is still sealed and has to be opened first, while the plain copy is compared
    // as stored.
    auto meta = crypto::open_sealed(sealed_->sealing_keys(), source.meta, nonce_of(source.meta_nonce), source.enc,
                                    source.id.bytes, crypto::SealDomain::ItemMeta);
    EXPECT_EQ(db::Bytes(meta->view().begin(), meta->view().end()), copy.meta);
    auto body = load_item_body(*sealed_, source.id);
    // Tag and template have no body, and the copy must not invent one.
    ASSERT_EQ(body->has_value(), copy.body.has_value());
    if (copy.body) {
      EXPECT_EQ(db::Bytes((*body)->view().begin(), (*body)->view().end()), copy.body->body);
    }
  }
}

TEST_F(VaultItems, ViewStatesAndDeviceEntriesSealOnlyWhenKeyed) {
  auto plain = create_vault(dir_ / "plain.vault", std::nullopt, std::nullopt);
  ASSERT_TRUE(plain);
  auto bytes = testing::bytes_of(R"({"folds":{}})");
  // The call succeeds but returns no entry: without a key there is nothing to seal.
  EXPECT_FALSE(*seal_device_entry(*plain, bytes));
  auto entry = seal_device_entry(*sealed_, bytes);
  ASSERT_TRUE(entry && *entry);
  // Opened with the lower-level call, so the vault id, entry id and domain must match what sealing
  // used.
  auto opened =
      crypto::open_item((*entry)->ciphertext, (*entry)->nonce, *sealed_->sealing_keys().key, sealed_->vault_id().bytes,
                        crypto::kDeviceKeyEntryId, std::nullopt, crypto::SealDomain::DeviceKeyEntry);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->text(), R"({"folds":{}})");

  auto plain_state = seal_view_state(*plain, testing::id_of(1), bytes);
  EXPECT_EQ(plain_state->sealed.enc, EncState::Plain);
  EXPECT_EQ(plain_state->sealed.payload, bytes);
  auto sealed_state = seal_view_state(*sealed_, testing::id_of(1), bytes);
  EXPECT_EQ(sealed_state->sealed.enc, EncState::Sealed);
  // The note id stays readable beside the sealed payload.
  EXPECT_EQ(sealed_state->note, testing::id_of(1));
}

}  // namespace
}  // namespace tsl::vault
