// The paired devices of a vault: adding them (and a claim to replace another), their addresses,
// the responder's list of keys, and trimming the tombstones they have all acknowledged.
#include "sync/devices/peers.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "db/changes.h"
#include "support/temp_dir.h"
#include "sync/channel/channel.h"
#include "sync/devices/device_id.h"
#include "sync_store/codecs.h"

namespace tsl::sync {
namespace {

// Derives the device id from the key, as pairing expects, so one fill byte stands for one
// consistent device. Predecessor and port stay unset until a test sets them.
DeviceIdentity identity_of(std::uint8_t fill, std::string name = "Desktop") {
  DeviceIdentity identity;
  identity.static_key.assign(32, fill);
  identity.device_id = peer_id_of_key(std::span(identity.static_key).first<32>()).bytes;
  identity.name = std::move(name);
  return identity;
}

// The id that identity_of gives for the same fill, so tests can name a device without keeping its
// identity.
PeerId id_of(std::uint8_t fill) { return PeerId{identity_of(fill).device_id}; }

// Ids that differ in the first byte alone, enough to keep notes apart.
ItemId note(std::uint8_t first) {
  ItemId id;
  id.bytes.fill(0x44);
  id.bytes.front() = first;
  return id;
}

class PeersTest : public ::testing::Test {
 protected:
  // Fails the test if the device is not paired, then returns an empty record so that the caller's
  // comparisons still run without dereferencing nothing.
  sync_store::PeerRecord peer(std::uint8_t fill) {
    auto record = load_peer(vault_, id_of(fill));
    EXPECT_TRUE(record && *record);
    return record && *record ? **record : sync_store::PeerRecord{};
  }

  // Loads the record, changes the one field and saves it, so the name, key and address set earlier
  // are kept.
  void acknowledge(std::uint8_t fill, std::uint64_t watermark) {
    sync_store::PeerRecord record = peer(fill);
    record.ack_watermark = watermark;
    ASSERT_TRUE(save_peer(vault_, id_of(fill), record));
  }

  // Stores a merge base for one note and one device directly, without running a sync.
  void put_base(const ItemId& note_id, std::uint8_t fill) {
    auto row = sync_store::seal_sync_base(vault_, note_id, id_of(fill), sync_store::BaseRecord{1, "t", "c"});
    ASSERT_TRUE(row);
    ASSERT_TRUE(vault_.connection().put_sync_base_row(*row));
  }

  // The sequence numbers still stored. The tests number from 1 upwards, so asking for those since
  // 0 returns them all.
  std::vector<std::uint64_t> tombstones() {
    std::vector<std::uint64_t> seqs;
    for (const auto& t : vault_.connection().tombstones_since(0).value()) seqs.push_back(t.seq);
    return seqs;
  }

  // Gives each tombstone a note of its own, counting from 1, so that none replaces another.
  void put_tombstones(std::initializer_list<std::uint64_t> seqs) {
    std::uint8_t n = 0;
    for (std::uint64_t seq : seqs) {
      ASSERT_TRUE(vault_.connection().put_tombstone({note(++n), ItemKind::Note, seq}));
    }
  }

  tsl::testing::TempDir dir_;
  vault::Vault vault_ = vault::create_vault(dir_ / "a.vault", std::nullopt, std::nullopt).value();
};

TEST_F(PeersTest, APairedDeviceStartsWithNothingExchangedAndPairingItAgainStartsOver) {
  ASSERT_TRUE(add_paired_peer(vault_, identity_of(1)));
  sync_store::PeerRecord record = peer(1);
  EXPECT_EQ(record.name, "Desktop");
  EXPECT_EQ(record.static_key, hex_string(std::vector<std::uint8_t>(32, 1)));
  EXPECT_EQ(record.paired_at.size(), 20u);
  EXPECT_EQ(record.last_reconciled, std::nullopt);
  // One check for three unsigned counters: with fresh values the sum is 0 when each of them is.
  EXPECT_EQ(record.ack_watermark + record.applied_watermark + record.applied_snapshot_seq, 0u);

  // Gives the record progress and an address, so that pairing again has something to reset.
  record.applied_watermark = 7;
  ASSERT_TRUE(save_peer(vault_, id_of(1), record));
  ASSERT_TRUE(set_peer_address(vault_, id_of(1), {asio::ip::make_address("10.0.0.2"), 9}));
  put_base(note(1), 1);
  ASSERT_TRUE(add_paired_peer(vault_, identity_of(1, "Desktop again")));
  record = peer(1);
  EXPECT_EQ(record.name, "Desktop again");
  // What was exchanged before no longer counts after a new pairing: the next sync has to start
  // from the beginning.
  EXPECT_EQ(record.applied_watermark, 0u);
  EXPECT_EQ(record.last_address, std::nullopt);
  // Its merge bases stay.
  EXPECT_TRUE(*load_sync_base(vault_, note(1), id_of(1)));
}

// A device with a valid code could otherwise unpair any other: the claim is told, not honoured.
TEST_F(PeersTest, AClaimToReplaceAPairedDeviceLeavesItPairedAndComesBack) {
  ASSERT_TRUE(add_paired_peer(vault_, identity_of(1, "Old laptop")));
  // Device 1 gets a mark, a merge base and tombstones on both sides of that mark, 3 and 7.
  // Honouring the claim would disturb some of this; all of it is checked afterwards.
  acknowledge(1, 5);
  put_base(note(1), 1);
  put_tombstones({3, 7});

  DeviceIdentity successor = identity_of(3, "Laptop");
  // The successor has a key of its own and simply names device 1 as the one it replaces, which
  // anyone who knows that id could do.
  successor.predecessor = id_of(1).bytes;
  auto stored = add_paired_peer(vault_, successor);
  ASSERT_TRUE(stored) << stored.error();
  ASSERT_TRUE(stored->claim);
  EXPECT_EQ(claim_text(*stored->claim),
            "\"Laptop\" said it replaces the paired device \"Old laptop\", which stays paired since nothing proved it: "
            "unpair that device if it is gone");
  // Device 3 was not paired before, so no record was overwritten. The claim and the replaced name
  // are separate answers.
  EXPECT_EQ(stored->replaced, std::nullopt);
  EXPECT_EQ(peer(1).ack_watermark, 5u);
  EXPECT_TRUE(*load_sync_base(vault_, note(1), id_of(1)));
  EXPECT_EQ(tombstones(), (std::vector<std::uint64_t>{3, 7}));
  EXPECT_EQ(peer(3).name, "Laptop");

  // A device not paired here is named by its id; the same device paired again is named as replaced.
  successor.predecessor = id_of(9).bytes;
  stored = add_paired_peer(vault_, successor);
  ASSERT_TRUE(stored && stored->claim);
  // No record exists for device 9, so there is no name to show and its id in hex has to do.
  EXPECT_EQ(stored->claim->claimed, hex_string(id_of(9).bytes));
  // This is the second pairing of device 3, so its own earlier record is what was replaced.
  EXPECT_EQ(stored->replaced, "Laptop");
}

TEST_F(PeersTest, AStaticKeyOfAnotherLengthIsRefusedBeforeAnythingChanges) {
  ASSERT_TRUE(add_paired_peer(vault_, identity_of(1)));
  DeviceIdentity odd = identity_of(2);
  // Cut to 31 bytes after the id was derived, so the key's length is the one thing wrong. The
  // predecessor is set to show that the refusal comes before device 1 is touched.
  odd.static_key.resize(31);
  odd.predecessor = id_of(1).bytes;
  EXPECT_EQ(add_paired_peer(vault_, odd).error(), "the paired device's static key has 31 bytes, expected 32");
  EXPECT_TRUE(*load_peer(vault_, id_of(1)));

  sync_store::PeerRecord record = peer(1);
  // Two hex digits are one byte: 64 minus 2 leaves the 62 named in the error.
  record.static_key.pop_back();
  record.static_key.pop_back();
  EXPECT_EQ(save_peer(vault_, id_of(1), record).error(), "a device key should be 64 hex characters, got 62");
  // The refused save must leave the stored record with its full key.
  EXPECT_EQ(peer(1).static_key.size(), 64u);
}

TEST_F(PeersTest, TombstonesGoUpToTheSmallestAcknowledgedNumberOrAllWithoutPeers) {
  ASSERT_TRUE(add_paired_peer(vault_, identity_of(1)));
  ASSERT_TRUE(add_paired_peer(vault_, identity_of(2)));
  acknowledge(1, 5);
  acknowledge(2, 9);
  put_tombstones({4, 5, 6, 9, 10});
  ASSERT_TRUE(trim_tombstones(vault_));
  // The smaller of the marks 5 and 9 decides. Tombstones 4 and 5 go, the mark itself included,
  // while 6 and 9 stay because device 1 has not acknowledged them and would otherwise miss those
  // deletions.
  EXPECT_EQ(tombstones(), (std::vector<std::uint64_t>{6, 9, 10}));
  ASSERT_TRUE(db::tx_remove_sync_peer(vault_.connection(), id_of(1)));
  ASSERT_TRUE(db::tx_remove_sync_peer(vault_.connection(), id_of(2)));
  // With no paired device left, nobody needs to be told about a deletion, so the rest go too.
  ASSERT_TRUE(trim_tombstones(vault_));
  EXPECT_TRUE(tombstones().empty());
}

TEST_F(PeersTest, AnAddressIsRecordedOnlyForAPairedDevice) {
  // Succeeds without effect: an address for an unknown device is no error, but it must not create
  // a record that would make the device look paired.
  ASSERT_TRUE(set_peer_address(vault_, id_of(1), {asio::ip::make_address("10.0.0.2"), 9}));
  EXPECT_FALSE(*load_peer(vault_, id_of(1)));
  ASSERT_TRUE(add_paired_peer(vault_, identity_of(1)));
  ASSERT_TRUE(set_peer_address(vault_, id_of(1), {asio::ip::make_address("fe80::1"), 51413}));
  const sync_store::PeerRecord record = peer(1);
  // Address and port are stored apart, and the IPv6 address without brackets.
  EXPECT_EQ(record.last_address, "fe80::1");
  EXPECT_EQ(record.last_port, 51413);
  EXPECT_EQ(record.name, "Desktop");
}

TEST(PeerSocketAddr, NeedsAnIpAddressAndAPort) {
  struct Case {
    std::optional<std::string> address;
    std::optional<std::uint16_t> port;
    std::optional<std::string> expected;
  };
  // The brackets in the IPv6 case keep the port apart from the address's own colons. A host name
  // gives no endpoint, since the text has to be an IP address already; nothing is looked up.
  const Case cases[] = {
      {"192.168.1.24", 51413, "192.168.1.24:51413"},
      {"fe80::1", 51413, "[fe80::1]:51413"},
      {"192.168.1.24", std::nullopt, std::nullopt},
      {std::nullopt, 51413, std::nullopt},
      {"desktop.local", 51413, std::nullopt},
  };
  for (const Case& c : cases) {
    sync_store::PeerRecord record;
    record.last_address = c.address;
    record.last_port = c.port;
    const auto endpoint = peer_socket_addr(record);
    // Turns the endpoint into text, leaving it empty when there is none, so one comparison covers
    // both outcomes.
    std::optional<std::string> shown;
    if (endpoint) shown = socket_address_text(*endpoint);
    EXPECT_EQ(shown, c.expected) << c.address.value_or("(none)");
  }
}

TEST_F(PeersTest, TheResponderListHoldsEveryKeyInDeviceIdOrderOrFailsWhole) {
  EXPECT_TRUE(paired_static_keys(vault_)->empty());
  for (std::uint8_t fill : {5, 6, 7}) ASSERT_TRUE(add_paired_peer(vault_, identity_of(fill)));
  std::vector<std::pair<PeerId, PublicKey>> expected;
  for (std::uint8_t fill : {5, 6, 7}) {
    PublicKey key{};
    key.fill(fill);
    expected.emplace_back(id_of(fill), key);
  }
  // Ids are hashes of the keys, so their order need not be 5, 6, 7. Sorting the pairs puts the id
  // first, which gives the order the list must have.
  std::sort(expected.begin(), expected.end());
  std::vector<PublicKey> keys;
  for (const auto& [id, key] : expected) keys.push_back(key);
  EXPECT_EQ(*paired_static_keys(vault_), keys);

  // A record written past save_peer's check, as an older build might have left it.
  sync_store::PeerRecord damaged = peer(6);
  // The key keeps its 64 characters, so the length check passes and the bad digit is what fails.
  damaged.static_key[10] = 'x';
  auto row = sync_store::seal_peer_record(vault_, id_of(6), damaged);
  ASSERT_TRUE(row);
  ASSERT_TRUE(vault_.connection().put_sync_peer_row(*row));
  // One damaged record fails the whole list. Leaving that device out quietly would turn it away as
  // if it were not paired.
  EXPECT_EQ(paired_static_keys(vault_).error(), "a device key is not valid hex");
}

}  // namespace
}  // namespace tsl::sync
