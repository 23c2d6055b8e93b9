// The sync status, byte for byte; the paired device's address as the page types it; unpairing and
// forgetting everything; a conflict the page keeps after a run.
#include "sync/service/status.h"

#include <gtest/gtest.h>

#include "db/changes.h"
#include "sync/app_devices.h"
#include "sync/devices/device_key_store.h"
#include "notes/fixture.h"
#include "notes/text_updates.h"
#include "sync/exchange/lease.h"
#include "sync/service/app_sync.h"
#include "sync/service/kept_conflict.h"
#include "vault/codecs.h"
#include "sync_store/codecs.h"
#include "vault/codecs.h"

namespace tsl::sync {
namespace {

using testing::AppDevice;

// Compared as a whole string, so the order of the fields and a null for each absent value are part
// of what is checked. A field added to the status has to be added here too. The same text is
// expected again after everything is forgotten.
constexpr std::string_view kIdle =
    R"({"listeningPort":null,"deviceId":null,"peers":[],"reconciling":false,"activity":null,)"
    R"("lastRun":null,"localAddress":null,"addressQrSvg":null})";

// One device with a known identity key (its id from Python's hashlib: sha256(bytes([1] * 32)))
// and one paired device with a known record.
class StatusOf : public ::testing::Test {
 protected:
  // The body may use peer_ although it is declared last, because all members are initialised
  // before the body runs. The ASSERTs sit in a lambda because gtest's fatal assertions return from
  // their function and cannot stand directly in a constructor.
  StatusOf() : device_(dir_, "laptop", testing::new_vault_file(dir_, "shared")) {
    device_.on_vault([&](vault::Vault& vault) {
      PublicKey key{};
      // The deviceId expected below is the first 16 bytes of this key's hash, as 32 hex digits;
      // another fill value needs another expected id.
      key.fill(1);
      ASSERT_TRUE(save_identity_record(vault, key));
      sync_store::PeerRecord record;
      record.name = "desktop";
      record.static_key = std::string(64, 'a');
      record.paired_at = "2026-01-02T03:04:05Z";
      record.last_reconciled = "2026-01-03T00:00:00Z";
      record.ack_watermark = 1;
      record.last_address = "192.168.1.24";
      record.last_port = 51413;
      ASSERT_TRUE(save_peer(vault, peer_, record));
    });
  }

  Result<std::string> status() { return sync_status(device_.state()); }

  // Declared before device_, which keeps its files here: the directory is then made first and
  // removed last.
  tsl::testing::TempDir dir_;
  AppDevice device_;
  const PeerId peer_{{0x0f, 0x0e, 0x0d, 0x0c, 0x0b, 0x0a, 0x09, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00}};
  // The bytes of peer_ in order, two digits each; the two must change together.
  const std::string peer_hex_ = "0f0e0d0c0b0a09080706050403020100";
};

// Text typed here lost a race to the version a run wrote: that version is kept as the run keeps a
// losing one, labelled with its device, and the next run with that device counts it.
TEST_F(StatusOf, AConflictThePageKeepsIsLabelledWithTheWriterAndCountedInItsNextRun) {
  const ItemId note = tsl::testing::id_of(7);
  device_.on_vault([&](vault::Vault& vault) {
    ASSERT_TRUE(vault::put_note_item(vault, note, notes::testing::note_meta("Shared"), "stored here"));
  });
  // The note was stored with no paired device as its writer, so there is no version from a run to
  // keep and the call is refused.
  EXPECT_EQ(sync_keep_conflict(device_.state(), item_id_hex(note), "Shared", "typed here").error(), kNoSyncVersionMessage);
  device_.on_vault([&](vault::Vault& vault) {
    // Passing peer_ as the writer is what lets the same call succeed next.
    ASSERT_TRUE(notes::write_note_text(vault, note, "Shared", "their version", peer_));
  });
  ASSERT_TRUE(sync_keep_conflict(device_.state(), item_id_hex(note), "Shared", "typed here"));
  // The repeat succeeds too but adds nothing, which the single snapshot below confirms.
  ASSERT_TRUE(sync_keep_conflict(device_.state(), item_id_hex(note), "Shared", "typed here")) << "kept once";
  device_.on_vault([&](vault::Vault& vault) {
    auto snapshots = vault::list_snapshots(vault, ItemKind::Snapshot);
    ASSERT_TRUE(snapshots) << snapshots.error();
    ASSERT_EQ(snapshots->size(), 1u);
    const auto& [id, meta] = snapshots->front();
    EXPECT_EQ(meta.kind, vault::SnapshotKind::Conflict);
    EXPECT_EQ(meta.label, "conflict · desktop");
    // The snapshot holds the stored text that lost, not the "typed here" passed to the call.
    EXPECT_EQ(*vault::load_note_body(vault, id).value(), "their version");
  });
  auto& runs = sync_slots(device_.state()).activity;
  // The result is recorded with empty counts, so the one conflict read back was added by the
  // recording itself.
  runs.record(activity::Finished{SyncDirection::Incoming, {peer_result_ok(peer_, "desktop", {})}, false, std::nullopt, "t"});
  EXPECT_EQ(std::get<activity::Finished>(*runs.last_run()).results.front().counts.conflicted, 1u);
}

TEST(SyncStatus, NoVaultAndNotListening) {
  tsl::testing::TempDir dir;
  // Nothing creates none.vault, yet the status is an answer with nulls and not an error.
  AppState state(dir / "none.vault", dir / "config.json");
  auto status = sync_status(state);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, kIdle);
}

TEST_F(StatusOf, PairedDeviceWithPendingDeletionsAndChanges) {
  device_.on_vault([&](vault::Vault& vault) {
    // Three deletions above the device's acknowledged 1, and one at it.
    for (std::uint64_t seq = 1; seq <= 4; ++seq) {
      ASSERT_TRUE(vault.connection().put_tombstone(db::Tombstone{ItemId{{static_cast<std::uint8_t>(seq)}}, ItemKind::Note, seq}));
    }
    // Two notes changed since the last agreement, and the base of a third deleted since: that one
    // travels as its deletion, and the next run offers only the two.
    for (std::uint8_t note : {1, 2, 3}) {
      // The ids 1 to 3 are also those of the first three tombstones, so note 3 has a deletion and
      // a base but no stored item.
      if (note != 3) {
        vault::NoteMeta meta;
        meta.title = "t";
        ASSERT_TRUE(vault::put_note_item(vault, ItemId{{note}}, meta, "c"));
      }
      // The base has the same title and text as the stored notes, so the two pending changes
      // expected below do not come from a difference in text.
      auto row = sync_store::seal_sync_base(vault, ItemId{{note}}, peer_, sync_store::BaseRecord{1, "t", "c"});
      ASSERT_TRUE(row && vault.connection().put_sync_base_row(*row));
    }
  });
  auto status = this->status();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status,
            R"({"listeningPort":null,"deviceId":"72cd6e8422c407fb6d098690f1130b7d","peers":[{"id":")" + peer_hex_ +
                R"(","name":"desktop","lastReconciled":"2026-01-03T00:00:00Z","address":"192.168.1.24:51413",)"
                R"("pendingDeletions":3,"pendingChanges":2}],"reconciling":false,"activity":null,"lastRun":null,)"
                R"("localAddress":null,"addressQrSvg":null})");
}

// The identity and the peer are in the vault, so both are missing from the answer while the lease
// is held. The activity still shows, because it is kept in the sync slots. The lease stays in
// scope until the status has been read.
TEST_F(StatusOf, DuringALeaseShowsReconcilingWithoutTheVault) {
  sync_slots(device_.state()).activity.record(activity::Started{SyncDirection::Outgoing, "desktop"});
  auto lease = begin_reconcile(device_.state());
  ASSERT_TRUE(lease) << lease.error();
  auto status = this->status();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status,
            R"({"listeningPort":null,"deviceId":null,"peers":[],"reconciling":true,)"
            R"("activity":{"kind":"started","direction":"outgoing","peer":"desktop"},"lastRun":null,)"
            R"("localAddress":null,"addressQrSvg":null})");
}

TEST_F(StatusOf, ListeningShowsThePortAndWhereToReachIt) {
  testing::Runtime runtime;
  const std::uint16_t port = device_.listen(runtime);
  auto status = this->status();
  ASSERT_TRUE(status) << status.error();
  EXPECT_NE(status->find(fmt::format(R"({{"listeningPort":{},)", port)), std::string::npos) << *status;
  // This machine's LAN address with the port, and its QR code, or neither without one.
  const bool reachable = status->find(fmt::format(R"(:{}","addressQrSvg":"<svg)", port)) != std::string::npos;
  const bool unreachable = status->ends_with(R"("localAddress":null,"addressQrSvg":null})");
  // Exactly one of the two must hold: an address ending in the port together with an SVG, or null
  // for both.
  EXPECT_TRUE(reachable != unreachable) << *status;
  // The runtime is local and is destroyed before the fixture's device, so the listener is stopped
  // while the runtime still exists.
  ASSERT_TRUE(stop_sync_listener(device_.state()));
}

TEST_F(StatusOf, PeerAddressTakesAnIpAddressAndPortOnly) {
  struct Case {
    std::string_view typed;
    std::optional<std::string_view> stored;  // what status then shows, or none when refused
  };
  // Outer whitespace is dropped and port 0 is accepted, but 65536 does not fit in 16 bits and a
  // sign is refused. IPv6 needs brackets, since ::1:8080 can be read as an address alone, and IPv4
  // may not have them.
  const Case cases[] = {
      {"  192.168.1.24:51413 \t", "192.168.1.24:51413"},
      {"10.0.0.7:0", "10.0.0.7:0"},
      {"[::1]:8080", "[::1]:8080"},
      {" laptop.local:51413\n", std::nullopt},
      {"192.168.1.24", std::nullopt},
      {"192.168.1.24:65536", std::nullopt},
      {"192.168.1.24:+80", std::nullopt},
      {"192.168.1.24:", std::nullopt},
      {"::1:8080", std::nullopt},
      {"[192.168.1.24]:80", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto set = sync_set_peer_address(device_.state(), peer_hex_, c.typed);
    if (!c.stored) {
      ASSERT_FALSE(set);
      // The message quotes the text after trimming. Only one refused case has outer whitespace,
      // hence the one special case here.
      EXPECT_EQ(set.error(), fmt::format("{} is not an address and port, like 192.168.1.24:51413",
                                         c.typed == " laptop.local:51413\n" ? "laptop.local:51413" : c.typed));
      continue;
    }
    ASSERT_TRUE(set) << set.error();
    EXPECT_NE(status()->find(fmt::format(R"("address":"{}")", *c.stored)), std::string::npos);
  }
}

// The checks run in order: "abc" fails on length, 32 times z passes that but is not hex, and 32
// times b is a valid id that no peer has.
TEST_F(StatusOf, PeerTextAndPairingAreChecked) {
  const std::string unknown(32, 'b');
  EXPECT_EQ(sync_set_peer_address(device_.state(), "abc", "10.0.0.1:1").error(),
            "item id must be 32 hex characters, got 3");
  EXPECT_EQ(sync_unpair(device_.state(), std::string(32, 'z')).error(),
            "item id is not valid hex: " + std::string(32, 'z'));
  EXPECT_EQ(sync_set_peer_address(device_.state(), unknown, "10.0.0.1:1").error(),
            "That device is not paired with this vault");
  // Unlike setting an address, unpairing an unknown device succeeds.
  EXPECT_TRUE(sync_unpair(device_.state(), unknown));
}

// Tombstones 2 and 3 lie above the peer's acknowledged 1, so they were still waiting for it. With
// no peer left they go as well, along with the peer's base rows.
TEST_F(StatusOf, UnpairingTheLastDeviceTrimsEveryTombstone) {
  device_.on_vault([&](vault::Vault& vault) {
    for (std::uint64_t seq = 1; seq <= 3; ++seq) {
      ASSERT_TRUE(vault.connection().put_tombstone(db::Tombstone{ItemId{{static_cast<std::uint8_t>(seq)}}, ItemKind::Note, seq}));
    }
    auto row = sync_store::seal_sync_base(vault, ItemId{{1}}, peer_, sync_store::BaseRecord{1, "t", "c"});
    ASSERT_TRUE(row && vault.connection().put_sync_base_row(*row));
  });
  ASSERT_TRUE(sync_unpair(device_.state(), peer_hex_));
  device_.on_vault([&](vault::Vault& vault) {
    EXPECT_TRUE(vault.connection().tombstones_since(0)->empty());
    EXPECT_TRUE(vault.connection().list_sync_peers()->empty());
    EXPECT_TRUE(vault.connection().sync_base_notes_of_peer(peer_)->empty());
  });
}

TEST_F(StatusOf, ForgetAllStopsTheListenerAndKeepsTheDeviceKey) {
  testing::Runtime runtime;
  const std::uint16_t port = device_.listen(runtime);
  std::vector<SyncActivity> recorded;
  // Set after listening began, so only what forgetting publishes is collected.
  sync_slots(device_.state()).activity.set_sink([&](const SyncActivity& a) { recorded.push_back(a); });
  ASSERT_TRUE(sync_forget_all(device_.state()));
  // The sink refers to a local vector and the device outlives this test body, so it is cleared
  // here.
  sync_slots(device_.state()).activity.set_sink({});
  EXPECT_EQ(current_listening_port(device_.state()), std::nullopt);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0], SyncActivity(activity::Listening{std::nullopt}));
  auto status = this->status();
  ASSERT_TRUE(status);
  // The Listening event just recorded leaves both activity and lastRun null.
  EXPECT_EQ(*status, kIdle);
  device_.on_vault([&](vault::Vault& vault) {
    auto entry = load_device_key(DeviceKeyStore{device_keys_file(device_.state().config_path), vault});
    // The first test is that the load succeeded, the second that an entry was found.
    ASSERT_TRUE(entry && *entry);
    // The port in the entry also survives, although the listener has stopped.
    EXPECT_EQ((*entry)->port, port);
  });
}

}  // namespace
}  // namespace tsl::sync
