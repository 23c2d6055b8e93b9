// Re-encrypting a vault gives it a new id and key; this device's sync key for it must follow,
// or the device would draw a new identity for a vault its peers know.
#include <gtest/gtest.h>

#include "sync/devices/device_key_hooks.h"
#include "sync/devices/device_key_store.h"
#include "sync_store/device_keys.h"
#include "vault_files/fixture.h"

namespace tsl::sync {
namespace {

class ReencryptKeysTest : public vault_files::testing::FilesTest {
 protected:
  ReencryptKeysTest() { install_device_key_hooks(state()); }

  // The key pair of the open vault as listening or pairing would get it.
  PublicKey current_key() {
    auto slot = lock_named(state().vault);
    EXPECT_TRUE(slot && (*slot)->has_value());
    auto pair = load_or_create_static_key(state(), ***slot);
    EXPECT_TRUE(pair) << pair.error();
    return pair ? pair->public_key : PublicKey{};
  }

  std::size_t entry_count() {
    auto entries = sync_store::read_device_keys_file(device_keys_file(state().config_path));
    EXPECT_TRUE(entries) << entries.error();
    return entries ? entries->entries.size() : 0;
  }
};

TEST_F(ReencryptKeysTest, InPlaceTheVaultKeepsItsKeyThroughSealingAndUnsealing) {
  open_current(at("work.vault"));
  const PublicKey key = current_key();
  for (std::optional<std::string_view> passphrase : {std::optional<std::string_view>("secret"),
                                                     std::optional<std::string_view>()}) {
    SCOPED_TRACE(passphrase.value_or("(none)"));
    auto answer = vault_files::reencrypt_database(state(), std::nullopt, passphrase, std::nullopt);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(current_key(), key);
    // The original's entry became the copy's: the secret is not left behind under the old id.
    EXPECT_EQ(entry_count(), 1u);
  }
}

TEST_F(ReencryptKeysTest, IntoANewFileBothFilesKeepTheKey) {
  open_current(at("work.vault"));
  const PublicKey key = current_key();
  auto answer = vault_files::reencrypt_database(state(), at("new.vault"), "secret", std::nullopt);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(current_key(), key);
  EXPECT_EQ(entry_count(), 2u);
  open_current(at("work.vault"));
  EXPECT_EQ(current_key(), key);
}

TEST_F(ReencryptKeysTest, AVaultWithoutAKeyStaysWithout) {
  open_current(at("work.vault"));
  ASSERT_TRUE(vault_files::reencrypt_database(state(), std::nullopt, "secret", std::nullopt));
  EXPECT_FALSE(std::filesystem::exists(device_keys_file(state().config_path)));
}

TEST_F(ReencryptKeysTest, AnUnreadableKeysFileStopsTheReencryptionBeforeTheFileIsReplaced) {
  open_current(at("work.vault"));
  current_key();
  const auto keys = device_keys_file(state().config_path);
  std::ofstream(keys, std::ios::trunc) << "{}";
  auto answer = vault_files::reencrypt_database(state(), std::nullopt, "secret", std::nullopt);
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("the device keys file is unreadable")) << answer.error();
  EXPECT_TRUE(status().vault_open);
  auto stored = lock_passphrase(state());
  EXPECT_FALSE((*stored)->has_value());
}

}  // namespace
}  // namespace tsl::sync
