/*
 * Exercises creating and opening vault files on disk: which passphrases are accepted, which files
 * are refused and with what text, and how damaged headers and the key check behave. The tests use
 * real files in temporary directories. Several create a vault, change its tables with raw SQL and
 * open it again, so the open has to cope with what is in the file. Where a file must be refused
 * untouched, its bytes are compared before and after.
 */
#include "vault/vault.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace tsl::vault {
namespace {

using testing::TempDir;

// Given both when no passphrase is supplied and when a wrong one is, so this text alone does not
// tell a caller which happened.
constexpr std::string_view kWrongPassphrase = "ENCRYPTED";

TEST(OpenVault, PlainVaultOpensWithOrWithoutAPassphrase) {
  TempDir dir;
  auto path = dir / "plain.vault";
  {
    // The inner scope destroys the vault before the file is opened again.
    auto created = create_vault(path, std::nullopt, std::nullopt);
    ASSERT_TRUE(created) << created.error();
    EXPECT_FALSE(created->encrypted());
    EXPECT_FALSE(created->has_key());
    EXPECT_FALSE(created->header().kdf_salt);
    // The addressing key exists even in a plain vault, which has neither salt nor sealing key.
    EXPECT_EQ(created->header().addressing_key.size(), 32u);
  }
  // A passphrase given for a plain vault is ignored, not refused.
  for (std::optional<std::string_view> passphrase : {std::optional<std::string_view>{}, {"anything"}}) {
    auto opened = open_vault(path, passphrase);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_FALSE(opened->has_key());
  }
}

TEST(OpenVault, SealedVaultNeedsItsOwnPassphraseEvenWhenEmpty) {
  TempDir dir;
  auto path = dir / "sealed.vault";
  VaultId id;
  {
    auto created = create_vault(path, "correct horse", std::nullopt);
    ASSERT_TRUE(created) << created.error();
    EXPECT_TRUE(created->has_key());
    EXPECT_EQ(created->header().kdf_params, crypto::kdf_params_for_tier(std::nullopt));
    // Copied out because the vault is destroyed at the end of this scope.
    id = created->vault_id();
  }
  auto opened = open_vault(path, "correct horse");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(opened->has_key());
  EXPECT_EQ(opened->vault_id(), id);

  EXPECT_EQ(open_vault(path, std::nullopt).error(), kWrongPassphrase);
  // The vault holds no item, yet the stored key check refuses a typo.
  EXPECT_EQ(open_vault(path, "correct horse ").error(), kWrongPassphrase);
  // An empty passphrase is tried like any other and fails.
  EXPECT_EQ(open_vault(path, "").error(), kWrongPassphrase);
}

TEST(OpenVault, EmptyPassphraseIsAPassphraseLikeAnyOther) {
  TempDir dir;
  auto path = dir / "empty.vault";
  // An empty string is not the same as nullopt: it produces a vault with a key.
  ASSERT_TRUE(create_vault(path, "", std::nullopt));
  EXPECT_TRUE(open_vault(path, "")->has_key());
  EXPECT_EQ(open_vault(path, "x").error(), kWrongPassphrase);
}

// A vault made without a stored key check falls back to testing its first sealed item.
TEST(OpenVault, WithoutAKeyCheckTheFirstSealedItemDecides) {
  TempDir dir;
  auto path = dir / "old.vault";
  {
    auto created = create_vault(path, "pass", std::nullopt);
    ASSERT_TRUE(created);
  }
  // Imitates a vault that never had a key check stored.
  testing::run_sql(path, "DELETE FROM vault_key_check");
  // Nothing sealed to test against: any passphrase is taken, as such vaults always were.
  EXPECT_TRUE(open_vault(path, "other"));
  {
    // Opening with "other" above must not have stored a check for that passphrase, or "pass" would
    // be refused here.
    auto opened = open_vault(path, "pass");
    ASSERT_TRUE(opened);
    // Now there is a sealed meta to try, so a wrong passphrase can be told from the right one.
    testing::put_item(*opened, testing::id_of(1), ItemKind::Tag, R"({"v":1})", std::nullopt);
  }
  EXPECT_TRUE(open_vault(path, "pass"));
  EXPECT_EQ(open_vault(path, "other").error(), kWrongPassphrase);
  // Without its nonce the item cannot be decrypted, so even the right passphrase is refused.
  testing::run_sql(path, "UPDATE items SET meta_nonce = NULL");
  EXPECT_EQ(open_vault(path, "pass").error(), kWrongPassphrase);
}

TEST(OpenVault, NewerFormatIsRefusedBeforeThePassphrase) {
  TempDir dir;
  auto path = dir / "future.vault";
  ASSERT_TRUE(create_vault(path, "pass", std::nullopt));
  testing::run_sql(path, "UPDATE vault SET format_version = 2");
  // No passphrase is given, yet the version text comes back and not the passphrase error, which
  // shows the order of the checks.
  EXPECT_EQ(open_vault(path, std::nullopt).error(),
            "This vault was written by a newer version of Tessaline (its format is 2, this version reads up "
            "to 1). Update Tessaline to open it. Nothing in the vault has been changed.");
  // Only a version above the supported one is refused; a lower number still opens.
  testing::run_sql(path, "UPDATE vault SET format_version = 0");
  EXPECT_TRUE(open_vault(path, "pass"));
}

TEST(OpenVault, AnotherApplicationsDatabaseIsLeftByteForByte) {
  TempDir dir;
  auto path = dir / "foreign.db";
  testing::run_sql(path, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ada');");
  auto before = testing::file_bytes(path);
  EXPECT_EQ(open_vault(path, std::nullopt).error(), "foreign.db is not a Tessaline vault.");
  // Creating must refuse the file as well, and must not add its own tables beside the foreign
  // ones.
  EXPECT_EQ(create_vault(path, std::nullopt, std::nullopt).error(), "foreign.db is not a Tessaline vault.");
  EXPECT_EQ(testing::file_bytes(path), before);
  // SQLite keeps its rollback journal under this name during a write, so none may be left behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "foreign.db-journal"));
}

TEST(OpenVault, FilesThatHoldNoVaultGiveTheNotAVaultText) {
  TempDir dir;
  auto missing = dir / "missing.vault";
  // Opening creates the missing file as a side effect. The message names only the file, without
  // its directory.
  EXPECT_EQ(open_vault(missing, std::nullopt).error(), "missing.vault is not a Tessaline vault.");
  EXPECT_TRUE(std::filesystem::exists(missing));  // the empty schema stays, ready for a create
  EXPECT_TRUE(create_vault(missing, std::nullopt, std::nullopt));

  auto text = dir / "notes.txt";
  { std::ofstream(text) << "just some text, long enough to be no database header at all\n"; }
  // The temporary stream above is already closed, so the whole text is on disk when the bytes are
  // read.
  auto before = testing::file_bytes(text);
  // A file that is no database at all gets the same text as another application's database.
  EXPECT_EQ(open_vault(text, std::nullopt).error(), "notes.txt is not a Tessaline vault.");
  EXPECT_EQ(testing::file_bytes(text), before);
}

TEST(CreateVault, RefusesAFileThatAlreadyHoldsAVault) {
  TempDir dir;
  auto path = dir / "twice.vault";
  ASSERT_TRUE(create_vault(path, std::nullopt, std::nullopt));
  auto before = testing::file_bytes(path);
  // Giving a passphrase does not convert the existing plain vault. This message carries the full
  // path, unlike the one for files that are not vaults.
  EXPECT_EQ(create_vault(path, "pass", std::nullopt).error(), "there is already a vault at " + path.string());
  EXPECT_EQ(testing::file_bytes(path), before);
}

TEST(ReadVaultHeader, DamagedHeadersGiveTheirTexts) {
  struct Case {
    const char* sql;
    const char* error;
  };
  // Lengths one below and one above 16 are both refused. The last case lacks t_cost and p_cost;
  // only the first is named, at column 16 where the object closes.
  const Case cases[] = {
      {"UPDATE vault SET vault_id = zeroblob(15)", "vault id is not 16 bytes"},
      {"UPDATE vault SET kdf_salt = zeroblob(17)", "vault salt is not 16 bytes"},
      {"UPDATE vault SET kdf_params = '{\"m_cost_kib\":8}'", "missing field `t_cost` at line 1 column 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TempDir dir;
    auto path = dir / "damaged.vault";
    ASSERT_TRUE(create_vault(path, std::nullopt, std::nullopt));
    // A plain vault has no salt or parameters, so valid ones are written first. Each case then
    // breaks exactly one field.
    testing::run_sql(path, "UPDATE vault SET kdf_salt = zeroblob(16), kdf_params = '{\"m_cost_kib\":8,"
                           "\"t_cost\":1,\"p_cost\":1}'");
    testing::run_sql(path, c.sql);
    EXPECT_EQ(open_vault(path, std::nullopt).error(), c.error);
  }
}

TEST(ReadVaultHeader, AnUnreadableRowIsNoHeader) {
  TempDir dir;
  auto path = dir / "nullid.vault";
  ASSERT_TRUE(create_vault(path, std::nullopt, std::nullopt));
  // The table is rebuilt without constraints so that a NULL id can be stored.
  testing::run_sql(path, "DROP TABLE vault; CREATE TABLE vault (format_version INTEGER, vault_id BLOB, "
                         "addressing_key BLOB, cipher INTEGER, kdf_salt BLOB, kdf_params TEXT, created_at TEXT);"
                         "INSERT INTO vault VALUES (1, NULL, x'00', 0, NULL, NULL, 'now')");
  // A NULL id counts as no vault, whereas an id of the wrong length gets its own message.
  EXPECT_EQ(open_vault(path, std::nullopt).error(), "nullid.vault is not a Tessaline vault.");
}

TEST(KeyCheck, VerifiesOnlyWithTheRightPassphraseAndVault) {
  TempDir dir;
  auto created = create_vault(dir / "holder.vault", "shared secret", std::nullopt);
  ASSERT_TRUE(created);
  auto check = make_key_check(*created);
  ASSERT_TRUE(check && *check);
  EXPECT_EQ((*check)->nonce.size(), 24u);
  const VaultHeader& header = created->header();

  // Needs only the header and the passphrase, not an opened vault.
  EXPECT_TRUE(*verify_key_check(header, "shared secret", **check));
  EXPECT_FALSE(*verify_key_check(header, "shared secret!", **check));
  VaultHeader other_vault = header;
  // One flipped bit in the id makes the right passphrase fail, so a check cannot be reused for
  // another vault.
  other_vault.vault_id.bytes[0] ^= 1;
  EXPECT_FALSE(*verify_key_check(other_vault, "shared secret", **check));
  KeyCheckWire short_nonce = **check;
  // A nonce of 23 bytes gives a plain false, not an error.
  short_nonce.nonce.pop_back();
  EXPECT_FALSE(*verify_key_check(header, "shared secret", short_nonce));

  VaultHeader no_params = header;
  // Without the parameters no key can be derived, so this is an error and not a false.
  no_params.kdf_params.reset();
  EXPECT_EQ(verify_key_check(no_params, "shared secret", **check).error(),
            "that vault's header carries no key derivation parameters");

  auto plain = create_vault(dir / "plain.vault", std::nullopt, std::nullopt);
  ASSERT_TRUE(plain);
  // A plain vault has no key to check: the call succeeds and returns nothing.
  EXPECT_FALSE(*make_key_check(*plain));
}

}  // namespace
}  // namespace tsl::vault
