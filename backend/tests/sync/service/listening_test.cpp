// The listener switch: on twice, off while off, a remembered port another program holds, and no
// vault open.
#include "sync/service/listening.h"

#include <gtest/gtest.h>

#include "sync/app_devices.h"
#include "sync/devices/device_key_store.h"

namespace tsl::sync {
namespace {

using testing::AppDevice;

// One device on a fresh vault, not yet listening when a test begins; whatever its activity slot
// reports is kept in order for comparison.
class Switch : public ::testing::Test {
 protected:
  Switch() : device_(dir_, "laptop", testing::new_vault_file(dir_, "shared")) {
    // The sink captures this fixture and appends under the mutex, so a report from another thread
    // cannot race with recorded().
    sync_slots(device_.state()).activity.set_sink([this](const SyncActivity& a) {
      std::lock_guard lock(mutex_);
      recorded_.push_back(a);
    });
  }
  // The sink is cleared here because recorded_ and mutex_ are destroyed before device_, which
  // would otherwise still hold a callback into them.
  ~Switch() override {
    EXPECT_TRUE(stop_sync_listener(device_.state()));
    sync_slots(device_.state()).activity.set_sink({});
  }

  std::vector<SyncActivity> recorded() {
    std::lock_guard lock(mutex_);
    return recorded_;
  }
  // Reads the port stored in the device key entry, not the running listener's; a missing entry
  // fails the test as well as giving none.
  std::optional<std::uint16_t> remembered() {
    return device_.on_vault([&](vault::Vault& vault) {
      auto entry = load_device_key(DeviceKeyStore{device_keys_file(device_.state().config_path), vault});
      EXPECT_TRUE(entry && *entry);
      return entry && *entry ? (*entry)->port : std::nullopt;
    });
  }

  tsl::testing::TempDir dir_;
  AppDevice device_;
  testing::Runtime runtime_;
  std::mutex mutex_;
  std::vector<SyncActivity> recorded_;
};

TEST_F(Switch, OffWhileOffAnswersNullAndRecordsNothing) {
  auto off = runtime_.run(sync_set_listening(device_.state(), false));
  ASSERT_TRUE(off) << off.error();
  EXPECT_EQ(*off, std::nullopt);
  EXPECT_TRUE(recorded().empty());
}

TEST_F(Switch, OnTwiceAnswersTheSamePortAndRecordsItTwice) {
  const std::uint16_t port = device_.listen(runtime_);
  EXPECT_EQ(device_.listen(runtime_), port);
  const SyncActivity listening = activity::Listening{port};
  EXPECT_EQ(recorded(), (std::vector<SyncActivity>{listening, listening}));
  EXPECT_EQ(remembered(), port);
}

// Binding port 0 lets the system pick a free port, which squatter then holds until the test ends.
// The replacement port must also overwrite the taken one in the entry.
TEST_F(Switch, ARememberedPortTakenByAnotherProgramGivesWayToAFreeOne) {
  asio::io_context io;
  asio::ip::tcp::acceptor squatter(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const std::uint16_t taken = squatter.local_endpoint().port();
  ASSERT_TRUE(start_listener_checks(device_.state()));  // creates the device key entry
  ASSERT_TRUE(remember_port_for_open_vault(device_.state(), taken));
  const std::uint16_t port = device_.listen(runtime_);
  EXPECT_NE(port, taken);
  EXPECT_EQ(remembered(), port);
}

TEST_F(Switch, NoVaultOpenRefusesToListen) {
  {
    // The inner block releases the slot's lock before the command runs, so the command cannot
    // block on the test's own lock.
    auto slot = lock_named(device_.state().vault);
    (*slot)->reset();
  }
  auto on = runtime_.run(sync_set_listening(device_.state(), true));
  ASSERT_FALSE(on);
  EXPECT_EQ(on.error(), "Open a database before turning listening on");
  EXPECT_EQ(current_listening_port(device_.state()), std::nullopt);
}

}  // namespace
}  // namespace tsl::sync
