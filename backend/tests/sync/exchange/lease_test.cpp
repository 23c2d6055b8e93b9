// A sync run's lease on the open vault: while it lasts, every command that would install another
// vault answers that a sync is running, and the vault comes back, the same one, when it ends.
#include "sync/exchange/lease.h"

#include <gtest/gtest.h>

#include "state/vault_gate.h"
#include "sync/app_devices.h"
#include "sync/service/listening.h"
#include "sync/service/status.h"
#include "vault_files/files.h"

namespace tsl::sync {
namespace {

using testing::AppDevice;

// Starting a sync run takes the open vault out of the app state, and the returned lease puts it
// back when it goes out of scope. Each test that obtains a lease therefore holds it in an inner
// block, tries things against the emptied slot, and checks after the block that the vault has the
// same id as before. The fixture supplies one device with an open vault for this.
class Leased : public ::testing::Test {
 protected:
  Leased() : device_(dir_, "laptop", testing::new_vault_file(dir_, "shared")) {}

  // Needs the vault in its slot, so the tests call it only before a lease begins or after it has
  // ended.
  VaultId vault_id() {
    return device_.on_vault([](vault::Vault& vault) { return vault.vault_id(); });
  }

  // Declared before device_, whose constructor uses it; members are destroyed in reverse, so the
  // directory also outlives the device.
  tsl::testing::TempDir dir_;
  AppDevice device_;
};

TEST_F(Leased, CommandsThatInstallAVaultAnswerThatASyncIsRunning) {
  const VaultId before = vault_id();
  const auto other = testing::new_vault_file(dir_, "other");
  AppState& state = device_.state();
  {
    auto lease = begin_reconcile(state);
    ASSERT_TRUE(lease) << lease.error();
    EXPECT_TRUE(device_.reconciling());
    struct Case {
      const char* name;
      Result<std::string> answer;
    };
    // Building the array runs all six commands while the lease is held; the loop afterwards only
    // looks at their answers.
    const Case cases[] = {
        {"switch", vault_files::switch_database(state, other, std::nullopt)},
        {"try switch", vault_files::try_switch_database(state, other, std::nullopt)},
        {"create", vault_files::create_new_vault(state, "New", dir_ / "new.vault", std::nullopt, std::nullopt)},
        {"re-encrypt in place", vault_files::reencrypt_database(state, std::nullopt, "secret", std::nullopt)},
        {"re-encrypt into", vault_files::reencrypt_database(state, dir_ / "copy.vault", "secret", std::nullopt)},
        {"import bytes", vault_files::import_vault_bytes(state, "AAAA", "Imported")},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_FALSE(c.answer);
      EXPECT_EQ(c.answer.error(), kSyncRunningMessage);
    }
    // The shared check every installing command calls, and the install itself.
    EXPECT_EQ(refuse_while_syncing(state).error(), kSyncRunningMessage);
    // Opening another vault file is allowed during a run; only putting it in the slot is refused.
    auto opened = vault::open_vault(other, std::nullopt);
    ASSERT_TRUE(opened);
    auto installed = vault_files::install_vault(state, std::move(*opened), other, std::nullopt);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), kSyncRunningMessage);

    EXPECT_EQ(begin_reconcile(state).error(), "A sync is already running");
    EXPECT_EQ(start_listener_checks(state).error(), "A sync is running \u2014 try again when it ends");
    EXPECT_EQ(no_database_message(state), kSyncRunningMessage);
    EXPECT_EQ(sync_unpair(state, device_.id_hex()).error(), "No database is open");
    EXPECT_EQ(sync_set_peer_address(state, device_.id_hex(), "127.0.0.1:1").error(),
              "No database is open, or a sync is running");
  }
  EXPECT_FALSE(device_.reconciling());
  EXPECT_EQ(vault_id(), before);
  // The refusal came before the command had created a file.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.vault"));
  EXPECT_TRUE(refuse_while_syncing(state));
}

TEST_F(Leased, EndingALeaseClosesAVaultPutInItsPlace) {
  const VaultId before = vault_id();
  {
    auto lease = begin_reconcile(device_.state());
    ASSERT_TRUE(lease) << lease.error();
    auto intruder = vault::open_vault(testing::new_vault_file(dir_, "other"), std::nullopt);
    ASSERT_TRUE(intruder);
    // The lock is declared after the lease and so is released first, leaving the slot free when
    // the lease ends and puts its vault back.
    auto slot = lock_named(device_.state().vault);
    (*slot)->emplace(std::move(*intruder));
  }
  EXPECT_EQ(vault_id(), before);
  EXPECT_FALSE(device_.reconciling());
}

TEST_F(Leased, NoVaultRefusesTheLease) {
  {
    // The block releases the lock before begin_reconcile looks at the slot.
    auto slot = lock_named(device_.state().vault);
    (*slot)->reset();
  }
  auto lease = begin_reconcile(device_.state());
  ASSERT_FALSE(lease);
  EXPECT_EQ(lease.error(), "No database is open \u2014 pick or create one from the database menu");
  EXPECT_FALSE(device_.reconciling());
}

}  // namespace
}  // namespace tsl::sync
