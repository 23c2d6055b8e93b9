// Our side of the reconcile exchange against an independent device in Python
// (python3-dissononce and the JSON messages, exchange_peer.py): it dials, completes the
// handshake and runs an empty exchange, comparing every message we send byte for byte; first
// against our responder on an accepted socket, then against our real listener.
#include <gtest/gtest.h>

#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <variant>

#include "base/hex.h"
#include "sync/app_devices.h"
#include "sync/child_process.h"
#include "sync/devices/device_id.h"
#include "sync/devices/peers.h"
#include "sync/fault_sides.h"
#include "sync/fixture.h"
#include "sync/loopback.h"
#include "sync/paired_devices.h"

namespace tsl::sync {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

bool dissononce_available() {
  static const bool available =
      std::system((std::string(kPython) + " -c 'import dissononce' >/dev/null 2>&1").c_str()) == 0;
  return available;
}

asio::awaitable<testing::SideOutcome> accept_and_answer(asio::ip::tcp::acceptor& acceptor, vault::Vault& vault,
                                                        const SecretKey& own, PublicKey peer) {
  auto socket = co_await acceptor.async_accept(asio::use_awaitable);
  co_return co_await testing::accepting_side(std::move(socket), vault, own, peer, vault.vault_id(),
                                             peer_id_of_key(peer));
}

TEST(IndependentPeer, CompletesTheHandshakeAndAnEmptyExchangeWithOurResponder) {
  if (!dissononce_available()) GTEST_SKIP() << kPython << " with python3-dissononce is needed";
  tsl::testing::TempDir dir;
  testing::Device device(dir, "desktop", 0xB2);
  const SecretKey ours = SecretKey::generate().value();
  const SecretKey python = SecretKey::generate().value();
  const PeerId python_id = peer_id_of_key(python.public_key());
  sync_store::PeerRecord record;
  record.name = "python";
  record.static_key = hex_string(python.public_key());
  record.paired_at = "2024-01-01T00:00:00Z";
  ASSERT_TRUE(save_peer(device.vault(), python_id, record));

  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, testing::loopback());
  testing::ChildProcess peer(
      kPython, {"-B", TSL_TESTS_DIR "/sync/exchange_peer.py", std::to_string(acceptor.local_endpoint().port()),
                hex_string(python.view()), hex_string(ours.public_key()), hex_string(device.vault().vault_id().bytes)});
  const testing::SideOutcome side =
      testing::run_one(io, accept_and_answer(acceptor, device.vault(), ours, python.public_key()));
  EXPECT_EQ(testing::ending_of(side), "");
  EXPECT_EQ(peer.line(), "ok");
  ASSERT_TRUE(side);
  EXPECT_EQ(*side, ReconcileCounts{});
  // The exchange was recorded: the next one with this device is no longer a first.
  EXPECT_TRUE(load_peer(device.vault(), python_id).value().value().last_reconciled.has_value());
}

// The listener answers Begin with Ready, announces its port in its Offer, publishes the inbound
// run and remembers where the other device listens.
TEST(IndependentPeer, CompletesTheHandshakeAndAnEmptyExchangeWithOurListener) {
  if (!dissononce_available()) GTEST_SKIP() << kPython << " with python3-dissononce is needed";
  tsl::testing::TempDir dir;
  testing::AppDevice desktop(dir, "desktop", testing::new_vault_file(dir, "shared"));
  testing::Runtime runtime;
  // Before the runtime ends, whatever the test's outcome: a listener that runs keeps it busy.
  struct StopListening {
    AppState& state;
    ~StopListening() { EXPECT_TRUE(stop_sync_listener(state)); }
  } stop{desktop.state()};
  const SecretKey python = SecretKey::generate().value();
  const PeerId python_id = peer_id_of_key(python.public_key());
  const VaultId vault = desktop.on_vault([&](vault::Vault& open) {
    testing::save_paired_record(open, python_id, "python", python.public_key());
    return open.vault_id();
  });
  const std::uint16_t port = desktop.listen(runtime);
  testing::ChildProcess peer(kPython, {"-B", TSL_TESTS_DIR "/sync/exchange_peer.py", std::to_string(port),
                                       hex_string(python.view()), hex_string(desktop.public_key()),
                                       hex_string(vault.bytes), "--begin"});
  EXPECT_EQ(peer.line(), "ok");

  // The listener publishes once its lease has ended, just after the other device's last read.
  std::optional<SyncActivity> last;
  for (int wait = 0; wait < 500 && !last; ++wait) {
    last = sync_slots(desktop.state()).activity.last_run();
    if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(last);
  const auto& finished = std::get<activity::Finished>(*last);
  EXPECT_EQ(finished.direction, SyncDirection::Incoming);
  ASSERT_EQ(finished.results.size(), 1u);
  EXPECT_EQ(finished.results[0].name, "python");
  EXPECT_EQ(finished.results[0].error, std::nullopt);
  EXPECT_FALSE(finished.changed);
  const auto record = desktop.on_vault([&](vault::Vault& open) { return load_peer(open, python_id).value().value(); });
  EXPECT_TRUE(record.last_reconciled.has_value());
  EXPECT_EQ(peer_socket_addr(record), asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 4711));
}

}  // namespace
}  // namespace tsl::sync
