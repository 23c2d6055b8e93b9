/*
 * Exercises the device keys file from reading and writing it whole to finding and removing the
 * entry that belongs to one vault. The file tests work on paths in a fresh temporary folder. The
 * DeviceKeyEntries fixture adds one vault without a passphrase and one with, because the two are
 * matched differently: a plain vault by the id an entry names, a sealed one by whether its key
 * opens the entry. Searches answer with an index into the entry list, so the order in which a test
 * adds entries decides the expected number. Failures come back as text and are compared word for
 * word.
 */
#include "sync_store/device_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/ids.h"
#include "vault/fixture.h"

namespace tsl::sync_store {
namespace {

using testing::file_bytes;
using testing::TempDir;

// Returns the bytes unparsed, so a comparison also notices changed white space or member order.
std::string read_text(const std::filesystem::path& path) {
  const std::vector<char> content = file_bytes(path);
  return {content.begin(), content.end()};
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the next call reads the path.
void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The secret is 32 copies of `fill`, which lets a test tell apart entries that name the same
// vault.
PlainEntry plain_entry(std::string vault, std::uint8_t fill, std::optional<std::uint16_t> port) {
  return PlainEntry{std::move(vault), SecureBytes(std::vector<std::uint8_t>(32, fill)), port};
}

// Valid for plain entries alone: std::get throws when the variant holds a sealed one.
std::string vault_of(const Entry& entry) { return std::get<PlainEntry>(entry).vault; }

TEST(DeviceKeysFile, MissingFileReadsAsNoEntries) {
  TempDir dir;
  const auto entries = read_device_keys_file(dir / "device.keys");
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_TRUE(entries->entries.empty());
}

TEST(DeviceKeysFile, ReportsFilesThatCannotBeReadOrParsed) {
  TempDir dir;
  // A folder at the path exists but cannot be read as a file, so it must give an error and not the
  // empty list a missing file gives.
  std::filesystem::create_directory(dir / "device.keys");
  auto entries = read_device_keys_file(dir / "device.keys");
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error(), "failed to read device keys: Is a directory");

  // The entry closes at column 34 and the error names column 35, the bracket after it: the missing
  // member is reported once the entry has been read to its end.
  write_text(dir / "broken.keys", R"({"v":1,"entries":[{"kind":"plain"}]})");
  entries = read_device_keys_file(dir / "broken.keys");
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error(),
            "the device keys file is unreadable (missing field `vault` at line 1 column 35) — "
            "sync cannot tell which device this is");

  // An empty file differs from a missing one. It is there but holds no JSON value, so it is
  // refused.
  write_text(dir / "empty.keys", "");
  entries = read_device_keys_file(dir / "empty.keys");
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error(),
            "the device keys file is unreadable (EOF while parsing a value at line 1 column 0) — "
            "sync cannot tell which device this is");
}

TEST(DeviceKeysFile, WritesAtomicallyAndPrivately) {
  TempDir dir;
  const auto path = dir / "device.keys";
  // A temporary file left with a wide mode by an interrupted run is taken over and narrowed.
  write_text(dir / "device.keys.tmp", "stale");
  ::chmod((dir / "device.keys.tmp").c_str(), 0644);
  // One entry of each kind, so the exact text below covers both layouts and their order.
  Entries entries;
  entries.entries.emplace_back(plain_entry("ab", 1, 51000));
  entries.entries.emplace_back(SealedEntry{{2}, {3, 4}});
  ASSERT_TRUE(write_device_keys_file(path, entries));

  EXPECT_FALSE(std::filesystem::exists(dir / "device.keys.tmp"));
  // The mask keeps the nine permission bits, which must come to 0600: nothing for group or others,
  // although the leftover temporary file had 0644.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(read_text(path),
            R"({"v":1,"entries":[{"kind":"plain","vault":"ab","secret":[1,1,1,1,1,1,1,1,1,1,1,1,1,)"
            R"(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"port":51000},{"kind":"sealed","nonce":[2],)"
            R"("sealed":[3,4]}]})");
  const auto back = read_device_keys_file(path);
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->entries.size(), 2u);
  EXPECT_EQ(std::get<PlainEntry>(back->entries[0]).port, 51000);
  EXPECT_EQ(std::get<SealedEntry>(back->entries[1]), (SealedEntry{{2}, {3, 4}}));
}

TEST(DeviceKeysFile, ReportsWriteAndRenameFailuresAndLeavesNoTemporaryFile) {
  TempDir dir;
  // The parent folder does not exist and is not created on the way, so the write fails before any
  // rename.
  auto written = write_device_keys_file(dir / "missing" / "device.keys", Entries{});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "failed to write device keys: No such file or directory");

  // A folder in the file's place cannot be replaced by a file.
  std::filesystem::create_directories(dir / "device.keys" / "inside");
  // Here the temporary file can be written and the rename is the step that fails, which is why its
  // removal is checked afterwards.
  written = write_device_keys_file(dir / "device.keys", Entries{});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "failed to move device keys into place: Is a directory");
  EXPECT_FALSE(std::filesystem::exists(dir / "device.keys.tmp"));
}

// Holds a plain and a sealed vault side by side, so a test can show that an entry of one is not
// taken for the other's.
class DeviceKeyEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    auto plain = vault::create_vault(dir_ / "plain.vault", std::nullopt, std::nullopt);
    ASSERT_TRUE(plain) << plain.error();
    plain_.emplace(std::move(*plain));
    auto sealed = vault::create_vault(dir_ / "sealed.vault", "pass", std::nullopt);
    ASSERT_TRUE(sealed) << sealed.error();
    sealed_.emplace(std::move(*sealed));
  }

  // A sealed entry whose contents only `vault`'s key opens.
  SealedEntry sealed_entry(const vault::Vault& vault) {
    // The contents are the same for every vault, so two sealed entries differ in the key that
    // opens them and not in what they say.
    const SecureBytes contents =
        encode_device_entry_contents(Contents{SecureBytes(std::vector<std::uint8_t>(32, 5)), 1});
    // The result wraps an optional, hence the two checks. Callers pass vaults made with a
    // passphrase, which have a key to seal with.
    auto sealed = vault::seal_device_entry(vault, contents.view());
    EXPECT_TRUE(sealed && *sealed);
    return SealedEntry{{(*sealed)->nonce.begin(), (*sealed)->nonce.end()}, (*sealed)->ciphertext};
  }

  // Declared before the vaults and therefore destroyed after them, so the folder outlives the
  // vaults stored in it.
  TempDir dir_;
  std::optional<vault::Vault> plain_;
  std::optional<vault::Vault> sealed_;
};

TEST_F(DeviceKeyEntries, PlainVaultFindsTheFirstPlainEntryNamingItsId) {
  const std::string id = item_id_hex(plain_->vault_id());
  Entries entries;
  entries.entries.emplace_back(sealed_entry(*sealed_));
  entries.entries.emplace_back(plain_entry(std::string(32, '0'), 1, std::nullopt));
  entries.entries.emplace_back(plain_entry(id, 2, std::nullopt));
  entries.entries.emplace_back(plain_entry(id, 3, std::nullopt));
  // Index 2 counts the sealed entry at 0 and the foreign plain entry at 1. The second match at 3
  // is passed over.
  EXPECT_EQ(find_device_key_entry(*plain_, entries), 2u);
  // Leaves the entries at 0 and 1, neither of which belongs to the plain vault.
  entries.entries.erase(entries.entries.begin() + 2, entries.entries.end());
  EXPECT_EQ(find_device_key_entry(*plain_, entries), std::nullopt);
}

TEST_F(DeviceKeyEntries, SealedVaultFindsTheFirstEntryItsKeyOpens) {
  // Uses the same passphrase as the fixture's sealed vault, which shows that an equal passphrase
  // does not make one vault's entry open in the other.
  auto other = vault::create_vault(dir_ / "other.vault", "pass", std::nullopt);
  ASSERT_TRUE(other) << other.error();
  Entries entries;
  // A plain entry naming the sealed vault's id is not its entry: a sealed vault's entry is sealed.
  entries.entries.emplace_back(plain_entry(item_id_hex(sealed_->vault_id()), 1, std::nullopt));
  entries.entries.emplace_back(sealed_entry(*other));
  // Three bytes are no usable nonce. The search must step over such an entry and go on to index 3
  // instead of failing.
  entries.entries.emplace_back(SealedEntry{{1, 2, 3}, {4, 5, 6}});
  entries.entries.emplace_back(sealed_entry(*sealed_));
  EXPECT_EQ(find_device_key_entry(*sealed_, entries), 3u);
  EXPECT_EQ(find_device_key_entry(*other, entries), 1u);
  // The one plain entry names the sealed vault's id, so the plain vault finds nothing.
  EXPECT_EQ(find_device_key_entry(*plain_, entries), std::nullopt);
}

TEST_F(DeviceKeyEntries, RemovingAKeyKeepsTheOthersInOrder) {
  const auto path = dir_ / "device.keys";
  Entries entries;
  entries.entries.emplace_back(plain_entry("first", 1, std::nullopt));
  entries.entries.emplace_back(plain_entry(item_id_hex(plain_->vault_id()), 2, 7));
  entries.entries.emplace_back(sealed_entry(*sealed_));
  entries.entries.emplace_back(plain_entry("last", 3, std::nullopt));
  ASSERT_TRUE(write_device_keys_file(path, entries));

  // The first call leaves first, sealed, last; the second then finds its entry at index 1 of the
  // rewritten file. Both calls start from what is on disk, not from `entries`.
  ASSERT_TRUE(remove_device_key(*plain_, path));
  ASSERT_TRUE(remove_device_key(*sealed_, path));
  const auto left = read_device_keys_file(path);
  ASSERT_TRUE(left) << left.error();
  ASSERT_EQ(left->entries.size(), 2u);
  EXPECT_EQ(vault_of(left->entries[0]), "first");
  EXPECT_EQ(vault_of(left->entries[1]), "last");
}

TEST_F(DeviceKeyEntries, RemovingAMissingKeyLeavesTheFileUntouched) {
  const auto path = dir_ / "device.keys";
  // Written by hand, with white space our writer never produces: any rewrite would show.
  const std::string text =
      R"({ "v": 1, "entries": [ {"kind": "plain", "vault": "x", "secret": []} ] })";
  write_text(path, text);
  ASSERT_TRUE(remove_device_key(*plain_, path));
  EXPECT_EQ(read_text(path), text);

  // Without a file there is nothing to remove, and nothing is created.
  ASSERT_TRUE(remove_device_key(*sealed_, dir_ / "none.keys"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.keys"));

  write_text(path, "[");
  // Removal has to read the file first, so a broken file gives the reader's own message.
  const auto broken = remove_device_key(*plain_, path);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(),
            "the device keys file is unreadable (EOF while parsing a list at line 1 column 1) — "
            "sync cannot tell which device this is");
}

}  // namespace
}  // namespace tsl::sync_store
