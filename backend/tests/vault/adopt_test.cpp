/*
 * Tests how a vault takes over another vault's header when two devices are paired. The fixture
 * makes a holder with a passphrase, keeps its header and key check, and makes a joiner without
 * one. Adoption is refused if the joiner has items; otherwise it replaces the header and clears
 * the sync tables as one step, so a failure leaves both as they were. Afterwards the open handle
 * has no key, and the file has to be reopened with the holder's passphrase.
 */
#include <gtest/gtest.h>

#include "db/tombstones.h"
#include "fixture.h"
#include "vault/vault.h"

namespace tsl::vault {
namespace {

using testing::TempDir;

class AdoptHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    auto holder = create_vault(dir_ / "holder.vault", "our passphrase", std::nullopt);
    ASSERT_TRUE(holder);
    holder_header_ = holder->header();
    auto check = make_key_check(*holder);
    ASSERT_TRUE(check);
    // The first star takes the result's value, the second the optional inside it, which is present
    // for a vault with a key.
    holder_check_ = **check;
    auto joiner = create_vault(joiner_path_, std::nullopt, std::nullopt);
    ASSERT_TRUE(joiner);
    joiner_.emplace(std::move(*joiner));
  }

  // A table name cannot be bound as a parameter, so it is joined into the SQL; callers pass
  // literals.
  std::int64_t count(const char* table) {
    auto stmt = joiner_->connection().prepare(std::string("SELECT count(*) FROM ") + table);
    EXPECT_TRUE(stmt && *stmt->step());
    return *stmt->column_int(0);
  }

  // Puts one row into each of the four sync tables, so a table that is not cleared shows up as a
  // count of 1.
  void add_sync_rows() {
    db::SealedRow row{EncState::Plain, std::nullopt, testing::bytes_of("{}")};
    PeerId peer;
    peer.bytes.fill(9);
    ASSERT_TRUE(joiner_->connection().put_sync_peer_row({peer, row}));
    ASSERT_TRUE(joiner_->connection().put_sync_base_row({testing::id_of(1), peer, row}));
    ASSERT_TRUE(joiner_->connection().put_sync_identity_row(row));
    ASSERT_TRUE(db::record_tombstone(joiner_->connection(), testing::id_of(2), ItemKind::Note));
  }

  TempDir dir_;
  // Initialised from `dir_`, which must therefore stay declared above it.
  std::filesystem::path joiner_path_ = dir_ / "joiner.vault";
  VaultHeader holder_header_;
  KeyCheckWire holder_check_;
  std::optional<Vault> joiner_;
};

TEST_F(AdoptHeader, AVaultWithItemsRefusesAndStaysAsItWas) {
  // A single tag is enough for a refusal: the check is not limited to notes.
  testing::put_item(*joiner_, testing::id_of(1), ItemKind::Tag, "{}", std::nullopt);
  VaultHeader before = joiner_->header();
  EXPECT_EQ(adopt_vault_header(*joiner_, holder_header_, holder_check_).error(),
            "This device already has notes. Pairing adopts the other device's vault, so export or move these "
            "first.");
  EXPECT_EQ(joiner_->header(), before);
}

TEST_F(AdoptHeader, TakesTheHeaderEmptiesSyncTablesAndLeavesTheHandleLocked) {
  add_sync_rows();
  auto adopted = adopt_vault_header(*joiner_, holder_header_, holder_check_);
  ASSERT_TRUE(adopted) << adopted.error();
  EXPECT_EQ(joiner_->header(), holder_header_);
  // The header is now the holder's, but no passphrase was given, so the handle has no key.
  EXPECT_FALSE(joiner_->has_key());
  for (const char* table : {"sync_peers", "sync_bases", "sync_identity", "sync_tombstones"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
  // Closes the handle first, so that what follows comes from the file and not from state in
  // memory.
  joiner_.reset();

  // The holder's key check came along, so the joined vault refuses a wrong passphrase while empty.
  EXPECT_EQ(open_vault(joiner_path_, "a guess").error(), "ENCRYPTED");
  auto reopened = open_vault(joiner_path_, "our passphrase");
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->vault_id(), holder_header_.vault_id);
  EXPECT_TRUE(reopened->has_key());
}

TEST_F(AdoptHeader, AFailureClearingSyncTablesKeepsTheOldHeader) {
  add_sync_rows();
  VaultHeader before = joiner_->header();
  // Makes the clearing fail on a table that is gone. The peer row and the old header must both
  // survive, so neither change may be kept alone.
  ASSERT_TRUE(joiner_->connection().exec("DROP TABLE sync_identity"));
  EXPECT_FALSE(adopt_vault_header(*joiner_, holder_header_, holder_check_));
  EXPECT_EQ(joiner_->header(), before);
  EXPECT_EQ(count("sync_peers"), 1);
  joiner_.reset();
  // Opening without a passphrase proves that the stored header is the old one too, not just the
  // copy in the handle.
  auto reopened = open_vault(joiner_path_, std::nullopt);
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->vault_id(), before.vault_id);
}

TEST_F(AdoptHeader, APlainHeaderDropsAKeyTheHandleHeld) {
  auto sealed = create_vault(dir_ / "keyed.vault", "pass", std::nullopt);
  ASSERT_TRUE(sealed);
  VaultHeader plain_header = joiner_->header();
  // The reverse direction: a vault with a key takes a header without one, and there is no key
  // check to bring along.
  ASSERT_TRUE(adopt_vault_header(*sealed, plain_header, std::nullopt));
  EXPECT_FALSE(sealed->has_key());
  EXPECT_FALSE(sealed->encrypted());
}

}  // namespace
}  // namespace tsl::vault
