// This device's identity record in a vault, and the device ids and key texts of sync.
#include "sync/devices/identity.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "support/temp_dir.h"
#include "sync/devices/device_id.h"
#include "sync_store/codecs.h"

namespace tsl::sync {
namespace {

// A key of 32 equal bytes: distinct fills give distinct keys, and the expected value is easy to
// write down.
PublicKey key_of(std::uint8_t fill) {
  PublicKey key{};
  key.fill(fill);
  return key;
}

class IdentityTest : public ::testing::Test {
 protected:
  // Separates two outcomes: a vault without a record gives an empty optional, while a failed load
  // also fails the test.
  std::optional<sync_store::IdentityRecord> stored() {
    auto record = load_identity_record(vault_);
    EXPECT_TRUE(record) << record.error();
    return record ? *record : std::nullopt;
  }

  // Declared before the vault, which is created inside this folder and has to be destroyed before
  // it.
  tsl::testing::TempDir dir_;
  vault::Vault vault_ = vault::create_vault(dir_ / "a.vault", std::nullopt, std::nullopt).value();
};

TEST(DeviceId, IsTheFirstHalfOfTheKeysSha256) {
  // SHA-256 of 32 zero bytes is 66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925.
  EXPECT_EQ(hex_string(peer_id_of_key(key_of(0)).bytes), "66687aadf862bd776c8fc18b8e9f8e20");
}

TEST(DeviceKeyHex, TakesSixtyFourDigitsOfEitherCase) {
  const std::string lower(64, 'a');
  // Two capital digits and 62 zeros make up the required 64, and only the first byte, 0xab, is
  // set.
  const std::string upper = "AB" + std::string(62, '0');
  EXPECT_EQ(*parse_device_key_hex(lower), key_of(0xaa));
  PublicKey expected{};
  expected[0] = 0xab;
  EXPECT_EQ(*parse_device_key_hex(upper), expected);
  EXPECT_EQ(parse_device_key_hex(std::string(63, 'a')).error(),
            "a device key should be 64 hex characters, got 63");
  // This text has the right length of 64, so it passes the length check and fails on the letter g.
  EXPECT_EQ(parse_device_key_hex("g" + std::string(63, 'a')).error(), "a device key is not valid hex");
}

TEST_F(IdentityTest, AChangedKeyRecordsTheIdentityItReplaces) {
  EXPECT_FALSE(stored());
  ASSERT_TRUE(save_identity_record(vault_, key_of(1)));
  const auto first = stored();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->public_key, std::vector<std::uint8_t>(32, 1));
  EXPECT_EQ(first->predecessor, std::nullopt);
  // Twenty characters is the length of a UTC time to the second, as in 2024-01-01T00:00:00Z.
  EXPECT_EQ(first->created.size(), 20u);

  // The same key again writes nothing.
  const auto row = vault_.connection().get_sync_identity_row();
  ASSERT_TRUE(save_identity_record(vault_, key_of(1)));
  EXPECT_EQ(*vault_.connection().get_sync_identity_row(), *row);

  ASSERT_TRUE(save_identity_record(vault_, key_of(2)));
  const auto second = stored();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->public_key, std::vector<std::uint8_t>(32, 2));
  // The predecessor is the device id of the old key, not the key itself.
  EXPECT_EQ(second->predecessor, peer_id_of_key(key_of(1)).bytes);

  // Only the identity just before is named.
  ASSERT_TRUE(save_identity_record(vault_, key_of(3)));
  EXPECT_EQ(stored()->predecessor, peer_id_of_key(key_of(2)).bytes);
}

TEST_F(IdentityTest, AStoredKeyOfTheWrongLengthIsReportedAndKept) {
  // One byte short. It is sealed and stored directly, so the damaged key is already in the vault
  // when saving runs.
  sync_store::IdentityRecord damaged{1, std::vector<std::uint8_t>(31, 1), std::nullopt, "2024-01-01T00:00:00Z"};
  auto row = sync_store::seal_identity_record(vault_, damaged);
  ASSERT_TRUE(row);
  ASSERT_TRUE(vault_.connection().put_sync_identity_row(*row));
  EXPECT_EQ(save_identity_record(vault_, key_of(1)).error(), "stored public key has the wrong length");
  // Even the old record's time must survive: overwriting it would lose the evidence of which
  // identity came before.
  EXPECT_EQ(stored(), damaged);
}

TEST_F(IdentityTest, TheDeviceIdentityCarriesTheRecordedPredecessorAndThePort) {
  ASSERT_TRUE(save_identity_record(vault_, key_of(1)));
  auto first = own_device_identity(vault_, key_of(1), "Laptop", std::nullopt);
  ASSERT_TRUE(first);
  // The fields in order are version, device id, name, key, predecessor and port; a first identity
  // has no predecessor.
  EXPECT_EQ(*first, (DeviceIdentity{1, peer_id_of_key(key_of(1)).bytes, "Laptop",
                                           std::vector<std::uint8_t>(32, 1), std::nullopt, std::nullopt}));
  ASSERT_TRUE(save_identity_record(vault_, key_of(2)));
  auto second = own_device_identity(vault_, key_of(2), "Laptop", 51413);
  ASSERT_TRUE(second);
  // The caller passes no predecessor: it is read from the vault's record, so the record has to be
  // saved before the identity is built.
  EXPECT_EQ(second->predecessor, peer_id_of_key(key_of(1)).bytes);
  EXPECT_EQ(second->sync_port, 51413);
}

}  // namespace
}  // namespace tsl::sync
