// A device killed with SIGKILL in the middle of an exchange: a child process that holds its own
// vault file, killed as a chosen frame passes the relay, often in the middle of its intake. This
// side sees the connection close; exchanges with the restarted device then converge, and both
// vault files pass SQLite's integrity check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "base/hex.h"
#include "sync/child_process.h"
#include "sync/devices/device_id.h"
#include "sync/fault_relay.h"
#include "sync/fault_sides.h"
#include "sync/fixture.h"
#include "sync/holdings.h"
#include "sync/loopback.h"
#include "sync/paired_devices.h"

namespace tsl::sync {
namespace {

using testing::ChildProcess;
using testing::Device;
using testing::FaultPlan;
using testing::FaultRelay;
using testing::id_of;
using testing::note_meta;
using testing::Toward;

std::string integrity_of(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string answer;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] ? values[0] : "";
          return 0;
        },
        &answer, nullptr);
  }
  sqlite3_close(db);
  return answer;
}

// This side on the laptop's vault in the test; the desktop's vault file in the child.
class KilledPeer : public ::testing::TestWithParam<std::size_t> {
 protected:
  KilledPeer() : laptop_(dir_, "laptop", 0xA1), laptop_key_(SecretKey::generate().value()) {
    desktop_key_ = SecretKey::generate().value();
    const PeerId laptop_id = peer_id_of_key(laptop_key_.public_key());
    // Enough notes on both sides for several pages each way, so that a kill lands in an intake.
    for (std::uint8_t i = 0; i < 140; ++i) laptop_.put_note(id_of(i, 0x11), note_meta("laptop"), std::string(900, 'a'));
    {
      Device desktop(dir_, "desktop", 0xB2, std::span<const std::uint8_t>(laptop_.vault().header().addressing_key));
      for (std::uint8_t i = 0; i < 70; ++i)
        desktop.put_note(id_of(i, 0x22), note_meta("desktop"), std::string(900, 'd'));
      testing::save_paired_record(desktop.vault(), laptop_id, "laptop", laptop_key_.public_key());
    }
    testing::save_paired_record(laptop_.vault(), desktop_id(), "desktop", desktop_key_.public_key());
  }

  PeerId desktop_id() const { return peer_id_of_key(desktop_key_.public_key()); }
  std::filesystem::path desktop_file() const { return dir_ / "desktop.vault"; }

  // One exchange with a fresh desktop process through the relay; what this side and the child
  // ended with, and the child's wait status.
  struct Ending {
    std::string ours;
    std::string theirs;
    int status = 0;
    ReconcileCounts counts;  // this side's, when it succeeded
  };
  Ending exchange(FaultPlan plan, std::function<void(ChildProcess&, std::size_t, Toward)> on_frame = {}) {
    const VaultId vault = laptop_.vault().vault_id();
    ChildProcess child(TSL_FAULT_PEER_TOOL, {desktop_file().string(), hex_string(desktop_key_.view()),
                                             hex_string(laptop_key_.public_key()), hex_string(vault.bytes)});
    const std::string announced = child.line();
    EXPECT_TRUE(announced.starts_with("port ")) << announced;
    if (!announced.starts_with("port ")) return {};
    asio::ip::tcp::socket to_child(io_);
    to_child.connect(testing::loopback(static_cast<std::uint16_t>(std::stoi(announced.substr(5)))));
    auto dialled = testing::socket_pair(io_);
    if (on_frame) plan.passed = [&](std::size_t frame, Toward toward) { on_frame(child, frame, toward); };
    FaultRelay relay(std::move(dialled.far), std::move(to_child), std::move(plan));
    auto [ours, relayed] =
        testing::run_all(io_,
                         testing::dialling_side(std::move(dialled.near), laptop_.vault(), laptop_key_,
                                                desktop_key_.public_key(), vault, desktop_id()),
                         relay.run());
    Ending ending{testing::ending_of(ours), "", 0, ours ? *ours : ReconcileCounts{}};
    ending.status = child.wait();
    ending.theirs = child.line();
    return ending;
  }

  asio::io_context io_;
  tsl::testing::TempDir dir_;
  Device laptop_;
  SecretKey laptop_key_;
  SecretKey desktop_key_;
};

// The frames toward the desktop of a first exchange: message 1, Offer, Want, the laptop's three
// pages, Fetch, Blobs and Ack.
constexpr std::size_t kLaptopsAck = 9;

TEST_P(KilledPeer, LeavesBothFilesWholeAndTheNextExchangesConverge) {
  const std::size_t kill_after = GetParam();
  std::size_t seen = 0;
  const Ending killed = exchange(FaultPlan{}, [&](ChildProcess& child, std::size_t, Toward toward) {
    if (toward == Toward::Responder && ++seen == kill_after) child.kill();
  });
  if (kill_after == kLaptopsAck) {
    // The desktop may finish before the signal lands: both endings are sound there.
    EXPECT_TRUE(killed.ours.empty() || killed.ours == "the connection closed") << killed.ours;
  } else {
    ASSERT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGKILL) << killed.theirs;
    EXPECT_EQ(killed.ours, "the connection closed");
  }
  EXPECT_EQ(integrity_of(desktop_file()), "ok");

  for (int pass = 0; pass < 3; ++pass) {
    const Ending clean = exchange(FaultPlan{});
    ASSERT_EQ(clean.ours, "") << "pass " << pass;
    ASSERT_EQ(clean.theirs, "ok") << "pass " << pass;
    if (clean.counts == ReconcileCounts{}) break;
  }
  auto desktop = vault::open_vault(desktop_file(), std::nullopt);
  ASSERT_TRUE(desktop) << desktop.error();
  testing::expect_converged(laptop_.vault(), *desktop);
  EXPECT_EQ(testing::holdings(*desktop).notes.size(), 210u);
  EXPECT_EQ(integrity_of(dir_ / "laptop.vault"), "ok");
  EXPECT_EQ(integrity_of(desktop_file()), "ok");
}

// After the desktop's Offer, after the laptop's first and second pages (the desktop then takes the
// page in), and after the laptop's Ack.
INSTANTIATE_TEST_SUITE_P(FramesTowardTheDesktop, KilledPeer, ::testing::Values(2u, 4u, 5u, kLaptopsAck));

}  // namespace
}  // namespace tsl::sync
