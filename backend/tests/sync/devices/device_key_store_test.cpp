// This device's keys in the device keys file, on real vaults and files: plain and sealed entries,
// the remembered port, the files it refuses to touch, and writers on two threads at once.
#include "sync/devices/device_key_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "sync_store/device_keys.h"
#include "sync_store/records.h"

namespace tsl::sync {
namespace {

using tsl::testing::TempDir;

// Gives the whole file back as a string, so a test can compare it byte for byte with what it
// wrote.
std::string read_text(const std::filesystem::path& path) {
  const std::vector<char> content = tsl::testing::file_bytes(path);
  return {content.begin(), content.end()};
}

// Replaces whatever the file held. The stream is a temporary, so it is closed, and the text
// flushed, before the function returns and the code under test reads the path.
void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Serves to tell a rewritten file from an untouched one: a new file renamed over the old path has
// another inode even when its bytes are the same. The zeroed struct makes the result 0 when the
// path can't be read.
ino_t inode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// Each test gets a fresh folder, a device keys file that does not exist yet and one vault without
// a passphrase. Tests that need a second or a sealed vault make it in the same folder.
class DeviceKeyStoreTest : public ::testing::Test {
 protected:
  // No passphrase gives a vault whose entries in the keys file are plain; with one, they are
  // sealed. The result is moved out because the vault is handed over, not copied.
  static vault::Vault make(const std::filesystem::path& path, std::optional<std::string_view> passphrase) {
    auto made = vault::create_vault(path, passphrase, std::nullopt);
    EXPECT_TRUE(made) << made.error();
    return std::move(*made);
  }

  // Pairs a vault with the one shared file, so stores made for different vaults read and write
  // entries side by side in it.
  DeviceKeyStore store_of(const vault::Vault& vault) const { return {file_, vault}; }

  // Reads the file through sync_store rather than through the functions under test, so the stored
  // form is checked independently of them. An unreadable file fails the test and yields an empty
  // list, which keeps the caller's later checks from dereferencing an error.
  sync_store::Entries entries() const {
    auto read = sync_store::read_device_keys_file(file_);
    EXPECT_TRUE(read) << read.error();
    return read ? std::move(*read) : sync_store::Entries{};
  }

  // Must stay the first member: file_ and plain_ are initialised from it, and since members are
  // destroyed in reverse order the vault is gone before its folder is.
  TempDir dir_;
  std::filesystem::path file_ = dir_ / "device.keys";
  vault::Vault plain_ = make(dir_ / "plain.vault", std::nullopt);
};

TEST(DeviceKeysFile, LiesInTheFolderOfTheConfigurationFile) {
  EXPECT_EQ(device_keys_file("/data/tessaline/config.json"), "/data/tessaline/device.keys");
  // A bare file name has no folder part, so the keys file has to land in the current directory.
  EXPECT_EQ(device_keys_file("config.json"), "./device.keys");
}

TEST_F(DeviceKeyStoreTest, TheFirstKeyIsCreatedAndStoredThenFoundAgain) {
  // A missing file is not an error: the load succeeds with an empty optional, and looking must not
  // create the file.
  auto none = load_device_key(store_of(plain_));
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);
  EXPECT_FALSE(std::filesystem::exists(file_));

  auto created = get_or_create_static_key(store_of(plain_));
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(created->public_key, created->secret.public_key());
  // The comparison covers every permission bit, so it holds for mode 0600 exactly: any access for
  // group or others fails it.
  EXPECT_EQ(std::filesystem::status(file_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The file is written under a temporary name and renamed; a leftover here would mean the rename
  // did not happen.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "device.keys.tmp"));
  const sync_store::Entries written = entries();
  EXPECT_EQ(written.v, 1u);
  ASSERT_EQ(written.entries.size(), 1u);
  // std::get throws if the entry is of the other kind, so this line also proves that a vault
  // without a passphrase got a plain entry.
  const auto& entry = std::get<sync_store::PlainEntry>(written.entries[0]);
  EXPECT_EQ(entry.vault, item_id_hex(plain_.vault_id()));
  EXPECT_EQ(entry.port, std::nullopt);
  // Checks the raw text because the parsed entry can't show the difference: an unset port must be
  // written as null, not left out.
  EXPECT_NE(read_text(file_).find(R"("port":null)"), std::string::npos);

  // Running it a second time must find the stored key. A fresh key here would give the device a
  // new identity on each start.
  auto again = get_or_create_static_key(store_of(plain_));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->public_key, created->public_key);
  auto secret = device_secret_for_vault(store_of(plain_));
  ASSERT_TRUE(secret && *secret);
  EXPECT_EQ((*secret)->public_key(), created->public_key);
}

TEST_F(DeviceKeyStoreTest, ThePortIsRememberedInTheEntrysPlaceAndAnUnchangedPortWritesNothing) {
  vault::Vault other = make(dir_ / "other.vault", std::nullopt);
  // The other vault is registered first so that the tested entry sits at index 1. An update that
  // removed and prepended it would then show up as a changed order.
  ASSERT_TRUE(get_or_create_static_key(store_of(other)));
  ASSERT_TRUE(get_or_create_static_key(store_of(plain_)));
  ASSERT_TRUE(remember_listening_port(store_of(plain_), 51413));
  sync_store::Entries after = entries();
  ASSERT_EQ(after.entries.size(), 2u);
  EXPECT_EQ(std::get<sync_store::PlainEntry>(after.entries[1]).vault, item_id_hex(plain_.vault_id()));
  EXPECT_EQ(std::get<sync_store::PlainEntry>(after.entries[1]).port, 51413);

  const ino_t before = inode_of(file_);
  ASSERT_TRUE(remember_listening_port(store_of(plain_), 51413));
  EXPECT_EQ(inode_of(file_), before);  // every write renames a new file into place

  // Storing the secret again keeps the port.
  auto secret = device_secret_for_vault(store_of(plain_));
  ASSERT_TRUE(secret && *secret);
  // Only the secret is passed in, so the port 51413 read back below can come from nowhere but the
  // entry being replaced.
  ASSERT_TRUE(store_device_secret(store_of(plain_), **secret));
  auto key = load_device_key(store_of(plain_));
  ASSERT_TRUE(key && *key);
  EXPECT_EQ((*key)->port, 51413);
}

TEST_F(DeviceKeyStoreTest, ASealedEntryOpensOnlyForItsOwnVault) {
  // Both vaults share the passphrase, so a difference in passphrase can't be what keeps the
  // stranger from opening the entry.
  vault::Vault sealed = make(dir_ / "sealed.vault", "pass");
  vault::Vault stranger = make(dir_ / "stranger.vault", "pass");
  // A plain entry naming the sealed vault's id is not its entry.
  sync_store::Entries planted;
  planted.entries.emplace_back(sync_store::PlainEntry{item_id_hex(sealed.vault_id()),
                                                 SecureBytes(std::vector<std::uint8_t>(32, 1)), 7});
  ASSERT_TRUE(sync_store::write_device_keys_file(file_, planted));

  auto created = get_or_create_static_key(store_of(sealed));
  ASSERT_TRUE(created) << created.error();
  sync_store::Entries after = entries();
  // The planted entry stays at index 0 and the new sealed one is appended. One entry would mean
  // the plain one had been taken for the vault's own.
  ASSERT_EQ(after.entries.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<sync_store::SealedEntry>(after.entries[1]));

  // An entry that does not open for this vault counts as absent, not as an error, because one file
  // holds the entries of many vaults.
  auto foreign = load_device_key(store_of(stranger));
  ASSERT_TRUE(foreign);
  EXPECT_FALSE(*foreign);
  // Changing the port of a sealed entry means opening it and sealing it again, so the secret is
  // compared afterwards too.
  ASSERT_TRUE(remember_listening_port(store_of(sealed), 6000));
  auto key = load_device_key(store_of(sealed));
  ASSERT_TRUE(key && *key);
  // The value must be 6000 and not 7, the port of the planted plain entry.
  EXPECT_EQ((*key)->port, 6000);
  EXPECT_EQ(SecretKey((*key)->secret.view().first<32>()).public_key(), created->public_key);
}

TEST_F(DeviceKeyStoreTest, TheFirstOfTwoMatchingEntriesIsUsedAndReplaced) {
  sync_store::Entries planted;
  // The fill byte is both secret and port, so a port of 1 or 2 tells which of the two entries was
  // picked.
  for (std::uint8_t fill : {1, 2}) {
    planted.entries.emplace_back(sync_store::PlainEntry{item_id_hex(plain_.vault_id()),
                                                   SecureBytes(std::vector<std::uint8_t>(32, fill)), fill});
  }
  ASSERT_TRUE(sync_store::write_device_keys_file(file_, planted));
  auto key = load_device_key(store_of(plain_));
  ASSERT_TRUE(key && *key);
  EXPECT_EQ((*key)->port, 1);
  ASSERT_TRUE(remember_listening_port(store_of(plain_), 9));
  const sync_store::Entries after = entries();
  ASSERT_EQ(after.entries.size(), 2u);
  // The ports go from 1, 2 to 9, 2: the update replaces the same entry that loading picks and
  // leaves the duplicate as it was.
  EXPECT_EQ(std::get<sync_store::PlainEntry>(after.entries[0]).port, 9);
  EXPECT_EQ(std::get<sync_store::PlainEntry>(after.entries[1]).port, 2);
}

// A damaged file must stop the call. Creating a key instead would overwrite what may still be
// recoverable and make the device a stranger to its peers.
TEST_F(DeviceKeyStoreTest, DamagedEntriesAreReportedAndNeverReplacedByANewKey) {
  const std::string id = item_id_hex(plain_.vault_id());
  std::string numbers = "1";
  // Starts from one number and adds thirty, giving a secret of 31 bytes, one short of the 32
  // required.
  for (int i = 1; i < 31; ++i) numbers += ",1";
  const std::string short_secret =
      R"({"v":7,"entries":[{"kind":"plain","vault":")" + id + R"(","secret":[)" + numbers + "]}]}";
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {short_secret, "the device key has 31 bytes, expected 32"},
      {"{}",
       "the device keys file is unreadable (missing field `v` at line 1 column 2) — sync cannot "
       "tell which device this is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write_text(file_, c.file);
    auto key = get_or_create_static_key(store_of(plain_));
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), c.error);
    // The refusal has to leave the file byte for byte as it was.
    EXPECT_EQ(read_text(file_), c.file);
  }
  // The calls that change an existing entry or save a given key must refuse the unreadable file
  // just as key creation does.
  write_text(file_, "{}");
  EXPECT_FALSE(remember_listening_port(store_of(plain_), 1));
  EXPECT_FALSE(save_device_key(store_of(plain_), std::vector<std::uint8_t>(32, 1), std::nullopt));
  EXPECT_EQ(read_text(file_), "{}");
}

TEST_F(DeviceKeyStoreTest, AFileOfAnotherVersionIsReadAndWrittenBackAsVersionOne) {
  // The unknown version 7 is no reason to refuse the file. The next write sets the version to 1.
  write_text(file_, R"({"v":7,"entries":[]})");
  ASSERT_TRUE(get_or_create_static_key(store_of(plain_)));
  EXPECT_EQ(entries().v, 1u);
}

TEST_F(DeviceKeyStoreTest, ASealedEntryThatOpensButDoesNotParseIsUnreadable) {
  vault::Vault sealed = make(dir_ / "sealed.vault", "pass");
  // Ten characters of valid JSON without a secret, so the expected error points at column 10, the
  // closing brace. Sealing it with the vault's own key makes decryption succeed and leaves parsing
  // as the step that fails.
  const std::string contents = R"({"port":1})";
  auto entry = vault::seal_device_entry(
      sealed, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
  // Two checks in one: the sealing succeeded, and it produced an entry, which is optional.
  ASSERT_TRUE(entry && *entry);
  sync_store::Entries planted;
  planted.entries.emplace_back(sync_store::SealedEntry{
      std::vector<std::uint8_t>((*entry)->nonce.begin(), (*entry)->nonce.end()), (*entry)->ciphertext});
  ASSERT_TRUE(sync_store::write_device_keys_file(file_, planted));
  auto key = load_device_key(store_of(sealed));
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error(), "the device key entry is unreadable (missing field `secret` at line 1 column 10)");
}

TEST_F(DeviceKeyStoreTest, APortNeedsAKeyFirst) {
  // The port lives inside a key's entry, so without one there is nowhere to put it. The call must
  // fail rather than create an entry without a secret.
  EXPECT_EQ(remember_listening_port(store_of(plain_), 51413).error(),
            "This device has no sync identity for this vault yet");
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(DeviceKeyStoreTest, AnEncryptedVaultWithoutItsKeyWritesNoEntry) {
  // Adopting a sealed header leaves the handle locked until the vault is opened with the passphrase.
  vault::Vault sealed = make(dir_ / "sealed.vault", "pass");
  auto check = vault::make_key_check(sealed);
  ASSERT_TRUE(check);
  ASSERT_TRUE(vault::adopt_vault_header(plain_, sealed.header(), *check));
  ASSERT_FALSE(plain_.has_key());
  auto secret = SecretKey::generate();
  ASSERT_TRUE(secret);
  // The vault now counts as encrypted but can't seal. Falling back to a plain entry would put the
  // secret on disk unencrypted, so an error and no file are expected.
  EXPECT_EQ(store_device_secret(store_of(plain_), *secret).error(),
            "this record is encrypted and the vault is locked");
  EXPECT_FALSE(std::filesystem::exists(file_));
}

// Each call reads the whole file, changes one entry and writes it all back. If two calls
// overlapped, the later write would undo the earlier one, so the calls have to exclude each other
// even though they come from separate store objects.
TEST_F(DeviceKeyStoreTest, WritersOnTwoThreadsLoseNoEntry) {
  vault::Vault other = make(dir_ / "other.vault", std::nullopt);
  ASSERT_TRUE(get_or_create_static_key(store_of(plain_)));
  constexpr std::uint16_t kRounds = 40;
  // One thread keeps registering a vault's key while the other remembers ports for its own.
  std::thread registering([&] {
    for (std::uint16_t i = 0; i < kRounds; ++i) {
      auto secret = SecretKey::generate();
      // EXPECT is used inside the threads because ASSERT would merely return from the lambda. A
      // new secret each round makes every call a real write.
      EXPECT_TRUE(secret && store_device_secret(store_of(other), *secret));
    }
  });
  std::thread remembering([&] {
    for (std::uint16_t port = 1; port <= kRounds; ++port) {
      EXPECT_TRUE(remember_listening_port(store_of(plain_), port));
    }
  });
  // Both threads must be joined before the file is read, and a std::thread destroyed while still
  // joinable ends the program.
  registering.join();
  remembering.join();
  const sync_store::Entries after = entries();
  // Forty registrations of the same vault replace one entry, so two vaults leave two entries.
  ASSERT_EQ(after.entries.size(), 2u);
  auto plain_key = load_device_key(store_of(plain_));
  ASSERT_TRUE(plain_key && *plain_key);
  // The last port remembered is 40. A write based on an older read would have put back a smaller
  // one, such as 39.
  EXPECT_EQ((*plain_key)->port, kRounds);
  auto other_key = load_device_key(store_of(other));
  ASSERT_TRUE(other_key && *other_key);
}

}  // namespace
}  // namespace tsl::sync
