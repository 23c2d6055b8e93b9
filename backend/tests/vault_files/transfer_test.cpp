/*
 * Checks how whole vault files move in and out: export to base64 text, import from it, and saving
 * the current vault under another path. The tests call the functions directly on the fixture's
 * state, then look at the answer, the configured path, the file modes and the items in the
 * resulting files. Import and save-as both change which vault is current, so the order of calls
 * within a test matters. Where the current vault's own file is to be read back, the slot in the
 * state is usually emptied first.
 */
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "base/base64.h"
#include "fixture.h"

namespace tsl::vault_files::testing {
namespace {

class TransferTest : public FilesTest {
 protected:
  std::filesystem::path imports() const { return data_dir_ / "imports"; }
};

TEST_F(TransferTest, ExportedBytesImportAsTheSameVault) {
  make_vault(at("work.vault"), std::nullopt, {1, 2, 3});
  open_current(at("work.vault"));
  auto exported = export_vault_bytes(state());
  ASSERT_TRUE(exported) << exported.error();
  // Read before the imports, as the reference for the copies compared at the end.
  auto original = items_at(at("work.vault"), std::nullopt);

  auto first = import_vault_bytes(state(), *exported, std::nullopt);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, path_text(imports() / "Imported vault.vault"));
  auto second = import_vault_bytes(state(), *exported, std::nullopt);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, path_text(imports() / "Imported vault (2).vault"));
  // The dot in the suggested name becomes an underscore and the extension is added after it, so
  // `x.vault` ends up as `x_vault.vault`.
  auto named = import_vault_bytes(state(), *exported, "x.vault");
  ASSERT_TRUE(named) << named.error();
  EXPECT_EQ(*named, path_text(imports() / "x_vault.vault"));

  EXPECT_EQ(configured_path(), *named);
  EXPECT_EQ(mode_of(imports()), 0700u);
  EXPECT_EQ(mode_of(imports() / "x_vault.vault"), 0600u);
  {
    // The last import is the open vault; it is closed here before `items_at` opens the same file.
    auto slot = lock_named(state().vault);
    (*slot)->reset();
  }
  EXPECT_EQ(items_at(imports() / "Imported vault.vault", std::nullopt), original);
  EXPECT_EQ(items_at(imports() / "x_vault.vault", std::nullopt), original);
}

TEST_F(TransferTest, ImportOfAnEncryptedVaultEndsLockedOnIt) {
  make_vault(at("enc.vault"), "pw", {1});
  auto bytes = file_bytes(at("enc.vault"));
  std::string text = base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  open_current(at("work.vault"));
  // The import has no parameter for a passphrase, so it ends in this error. The file has been
  // stored and made current all the same, as the status and the configured path show.
  EXPECT_EQ(import_vault_bytes(state(), text, "Secret").error(), "ENCRYPTED");
  DbStatus now = status();
  EXPECT_TRUE(now.locked);
  EXPECT_FALSE(now.vault_open);
  EXPECT_EQ(configured_path(), path_text(imports() / "Secret.vault"));
  // A locked vault is exported as stored.
  auto exported = export_vault_bytes(state());
  ASSERT_TRUE(exported) << exported.error();
  // Equal text means equal bytes: what was imported comes out again unchanged, still encrypted.
  EXPECT_EQ(*exported, text);
}

TEST_F(TransferTest, ImportOfEmptyBadOrUndecodableInput) {
  open_current(at("work.vault"));
  // Empty text is valid base64 for zero bytes, and importing it succeeds and leaves a vault open.
  auto empty = import_vault_bytes(state(), "", "empty");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(status().vault_open);

  EXPECT_EQ(import_vault_bytes(state(), base64_encode(bytes_of("no vault here, only text")), "junk").error(),
            "junk.vault is not a Tessaline vault.");
  // The refused file stays in the folder, but the configuration goes on naming the previous
  // import.
  EXPECT_TRUE(path_exists(imports() / "junk.vault"));
  EXPECT_EQ(configured_path(), *empty);

  // Texts that the decoder accepts are skipped; for the others the import must hand on the
  // decoder's own message.
  for (std::string_view text : {"abc", "ab*=", "QQ=="}) {
    auto decoded = base64_decode(text);
    if (decoded) continue;
    EXPECT_EQ(import_vault_bytes(state(), text, std::nullopt).error(), decoded.error());
  }
  // The asterisk is character 42 and stands at offset 2, counted from zero.
  EXPECT_EQ(import_vault_bytes(state(), "ab*=", std::nullopt).error(), "Invalid symbol 42, offset 2.");
}

TEST(VaultSize, LimitIsFiveHundredTwelveMebibytes) {
  struct Case {
    std::uint64_t size;
    std::string_view error;
  };
  // 512 MiB is 512 * 1,048,576 = 536,870,912 bytes, and exactly that much is allowed. The message
  // rounds down to whole MiB: 537,919,487 bytes still reads 512, and one byte more is 513 MiB.
  constexpr Case kCases[] = {
      {0, ""},
      {536'870'912, ""},
      {536'870'913, "Vault file is too large (512 MiB); the limit is 512 MiB"},
      {537'919'487, "Vault file is too large (512 MiB); the limit is 512 MiB"},
      {537'919'488, "Vault file is too large (513 MiB); the limit is 512 MiB"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    auto answer = check_vault_size(c.size);
    EXPECT_EQ(answer ? "" : answer.error(), c.error);
  }
}

// The size is tested on the file before it is read: a sparse file one byte over the limit is
// refused without reading half a gigabyte.
TEST_F(TransferTest, ExportRefusesAnOversizedFileBeforeReadingIt) {
  int fd = ::open(at("big.vault").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Extending a file this way leaves a hole instead of writing data, so the test costs hardly any
  // disk space.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kVaultBytesLimit + 1)), 0);
  ::close(fd);
  {
    // The path is set by hand under its lock, so the file becomes the current one without being
    // opened as a vault.
    auto db_path = lock_named(state().db_path);
    **db_path = at("big.vault");
  }
  EXPECT_EQ(export_vault_bytes(state()).error(), "Vault file is too large (512 MiB); the limit is 512 MiB");
}

TEST_F(TransferTest, SaveAsCopiesAndGoesOnInTheCopy) {
  make_vault(at("work.vault"), "pw", {1, 2});
  ASSERT_TRUE(switch_database(state(), at("work.vault"), "pw"));
  std::filesystem::create_symlink(at("work.vault"), at("link.vault"));
  std::size_t size = std::filesystem::file_size(at("work.vault"));
  // Both names lead to the file that is already current. Saving onto it must copy nothing, since
  // opening the target for writing could empty the source; the unchanged size shows that it did
  // not. The answer is the real path, also for the link.
  for (const char* same : {"work.vault", "link.vault"}) {
    SCOPED_TRACE(same);
    EXPECT_EQ(*save_database_as(state(), at(same)), path_text(at("work.vault")));
    EXPECT_EQ(std::filesystem::file_size(at("work.vault")), size);
    EXPECT_FALSE(path_exists(at("copy.vault")));
  }
  auto saved = save_database_as(state(), at("copy.vault"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, path_text(at("copy.vault")));
  EXPECT_EQ(configured_path(), *saved);
  EXPECT_TRUE(status().vault_open);
  EXPECT_EQ(mode_of(at("copy.vault")), 0600u);
  // The copy opens with the same passphrase and holds the same items.
  EXPECT_EQ(items_at(at("copy.vault"), "pw"), items_at(at("work.vault"), "pw"));
}

// A rollback journal left beside the target by an earlier file of that name, taken while a
// transaction of its own was half written.
void leave_hot_journal(const std::filesystem::path& target) {
  std::filesystem::path other = target.native() + ".other";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  // A failed ASSERT leaves only this lambda, so the statements after it still run.
  auto exec = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
  exec("PRAGMA journal_mode=DELETE");
  exec("CREATE TABLE t(x BLOB)");
  // 200 rows of 2000 bytes are about 400 kB, far more than the two cache pages set below can hold.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
       "INSERT INTO t SELECT randomblob(2000) FROM n");
  exec("PRAGMA cache_size=2");
  exec("BEGIN");
  // Small enough a cache that the change spills into the file, so the journal is complete on disk.
  exec("UPDATE t SET x = randomblob(2000)");
  // The copy must be taken before the rollback, because in DELETE mode SQLite removes the journal
  // when the transaction ends.
  std::filesystem::copy_file(other.native() + "-journal", target.native() + "-journal");
  exec("ROLLBACK");
  sqlite3_close(db);
  // The same bytes also serve as a leftover file with the write-ahead log's suffix.
  std::filesystem::copy_file(target.native() + "-journal", target.native() + "-wal");
}

TEST_F(TransferTest, SaveAsRemovesAJournalLeftBesideTheTarget) {
  make_vault(at("work.vault"), std::nullopt, {1, 2});
  open_current(at("work.vault"));
  leave_hot_journal(at("copy.vault"));
  auto saved = save_database_as(state(), at("copy.vault"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_FALSE(path_exists(at("copy.vault-wal")));
  {
    auto slot = lock_named(state().vault);
    (*slot)->reset();
  }
  // Had the journal stayed, SQLite would have taken it for an interrupted transaction on opening
  // and written foreign pages into the copy.
  EXPECT_EQ(integrity_of(at("copy.vault")), "ok");
  EXPECT_EQ(items_at(at("copy.vault"), std::nullopt), items_at(at("work.vault"), std::nullopt));
}

TEST_F(TransferTest, FailedSaveAsReopensTheOldFile) {
  open_current(at("work.vault"));
  // The parent folders do not exist, so the copy cannot be created; the old vault must be open and
  // configured afterwards.
  EXPECT_FALSE(save_database_as(state(), at("no/such/folder/copy.vault")));
  EXPECT_TRUE(status().vault_open);
  EXPECT_EQ(configured_path(), path_text(at("work.vault")));
}

}  // namespace
}  // namespace tsl::vault_files::testing
