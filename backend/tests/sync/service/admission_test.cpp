// What a stranger on the network and a paired device that misbehaves can do to other devices'
// runs against the desktop's real listener: a flood of connections and replayed message 1s from
// other addresses while the laptop's runs cross a slow link, and a paired device that dials again
// and again while another device waits its turn. Every run of the laptop gets through.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/hex.h"
#include "sync/app_devices.h"
#include "sync/delay_relay.h"
#include "sync/devices/device_id.h"
#include "sync/loopback.h"
#include "sync/service/outbound.h"
#include "sync/wire/wire.h"

namespace tsl::sync {
namespace {

using namespace std::chrono_literals;
using testing::ListeningPair;

std::vector<std::uint8_t> framed(const std::vector<std::uint8_t>& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::vector<std::uint8_t> frame{std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

// Connections to one port from 127.0.0.2 on, some 400 a second (ten times what ends a handshake of
// 300 ms in a stage of 32 that ends its oldest), each held open until its sender has `kept` newer
// ones: every other one sends a recorded message 1, the rest stay silent.
class Flood {
 public:
  Flood(std::uint16_t port, std::vector<std::uint8_t> message1) : message1_(framed(message1)) {
    for (int sender = 0; sender < 4; ++sender) senders_.emplace_back([this, port, sender] { send(port, sender); });
  }
  ~Flood() {
    stop_ = true;
    for (auto& sender : senders_) sender.join();
  }
  std::uint64_t connections() const { return connections_; }

 private:
  void send(std::uint16_t port, int sender) {
    asio::io_context io;
    std::deque<asio::ip::tcp::socket> open;
    for (std::uint64_t n = 0; !stop_; ++n) {
      const auto from = asio::ip::make_address_v4(fmt::format("127.0.0.{}", 2 + (sender * 10 + n % 10)));
      asio::ip::tcp::socket socket(io);
      std::error_code error;
      socket.open(asio::ip::tcp::v4(), error);
      socket.bind({from, 0}, error);
      socket.connect(testing::loopback(port), error);
      if (error) continue;
      if (n % 2 == 0) asio::write(socket, asio::buffer(message1_), error);
      ++connections_;
      open.push_back(std::move(socket));
      if (open.size() > kKept) open.pop_front();
      std::this_thread::sleep_for(10ms);
    }
  }

  static constexpr std::size_t kKept = 64;
  std::vector<std::uint8_t> message1_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> connections_{0};
  std::vector<std::thread> senders_;
};

class Admission : public ListeningPair {
 protected:
  // The laptop's message 1 as it went out in a real run, to a recorder where the desktop would be.
  std::vector<std::uint8_t> record_message_1() {
    asio::io_context io;
    asio::ip::tcp::acceptor recorder(io, testing::loopback());
    testing::remember_address(laptop_, desktop_.id(), recorder.local_endpoint().port());
    sync_slots(laptop_.state()).deadlines.handshake = 300ms;
    std::vector<std::uint8_t> recorded;
    std::thread record([&] {
      asio::ip::tcp::socket dialled = recorder.accept();
      std::uint8_t header[4];
      asio::read(dialled, asio::buffer(header));
      recorded.resize(std::size_t{header[2]} << 8 | header[3]);
      asio::read(dialled, asio::buffer(recorded));
    });
    auto run = runtime_.run(sync_reconcile(laptop_.state()));
    EXPECT_TRUE(run) << run.error();
    record.join();
    sync_slots(laptop_.state()).deadlines.handshake = Deadlines{}.handshake;
    return recorded;
  }

  std::optional<std::string> laptop_run() {
    auto run = runtime_.run(sync_reconcile(laptop_.state()));
    if (!run) return run.error();
    if (run->size() != 1) return "not one result";
    return run->front().error;
  }
};

TEST_F(Admission, AFloodFromOtherAddressesDoesNotEndAPairedDevicesHandshakeOnASlowLink) {
  // One genuine run first, as paired devices have had: the desktop knows where the laptop is.
  ASSERT_EQ(laptop_run(), std::nullopt);
  const std::vector<std::uint8_t> message1 = record_message_1();
  ASSERT_EQ(message1.size(), 96u);

  testing::DelayRelay slow_link(testing::loopback(desktop_.port()), 100ms);
  testing::remember_address(laptop_, desktop_.id(), slow_link.port());
  // What this shows is that no newcomer ends the genuine handshake, not how fast it is: on a busy
  // machine the flood's own work can slow a sanitized handshake past the usual deadline.
  for (testing::AppDevice* device : {&laptop_, &desktop_}) sync_slots(device->state()).deadlines.handshake = 60s;
  std::vector<ItemId> written;
  {
    Flood flood(desktop_.port(), message1);
    while (flood.connections() < 100) std::this_thread::sleep_for(10ms);
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE(run);
      written.push_back(laptop_.add_note("over the slow link", fmt::format("run {}", run)));
      const std::uint64_t before = flood.connections();
      const std::size_t dialled_before = slow_link.connections();
      EXPECT_EQ(laptop_run(), std::nullopt);
      EXPECT_GT(flood.connections() - before, 32u) << "the flood went on while the run did";
      // The pass that brought the note and the one after it that found nothing more, each on its
      // first connection: a connection ended for room is tried again on a new one.
      EXPECT_EQ(slow_link.connections() - dialled_before, 2u);
    }
  }
  const auto notes = desktop_.notes();
  for (const ItemId& id : written) {
    EXPECT_TRUE(std::ranges::any_of(notes, [&](const auto& note) { return note.first == id; }));
  }
}

// A third paired device that dials again and again, each of its runs sending nothing until the
// exchange's bound ends it, while the laptop's run waits: the laptop's goes next.
TEST_F(Admission, APairedDeviceDiallingAgainAndAgainDoesNotRunTwiceWhileAnotherWaits) {
  constexpr auto kExchange = 1500ms;
  sync_slots(desktop_.state()).deadlines.exchange = kExchange;
  // The laptop waits for Ready through what is left of one such run, not through another.
  sync_slots(laptop_.state()).deadlines.read = kExchange + 500ms;
  SecretKey hostile = SecretKey::generate().value();
  desktop_.on_vault([&](vault::Vault& vault) {
    sync_store::PeerRecord record;
    record.name = "tablet";
    record.static_key = hex_string(hostile.public_key());
    record.paired_at = "2024-01-01T00:00:00Z";
    ASSERT_TRUE(save_peer(vault, peer_id_of_key(hostile.public_key()), record));
  });
  const VaultId vault = desktop_.on_vault([](vault::Vault& v) { return v.vault_id(); });

  asio::io_context io;
  std::vector<SecureChannel> runs;
  auto dial = [&] {
    testing::run_one(io, [&]() -> asio::awaitable<int> {
      asio::ip::tcp::socket socket(io);
      socket.connect(testing::loopback(desktop_.port()));
      auto opened = co_await open_secure_channel(FramedStream(std::move(socket)), hostile, desktop_.public_key(), vault);
      EXPECT_TRUE(opened) << error_text(opened.error());
      if (!opened) co_return 0;
      EXPECT_TRUE(co_await send_message(*opened, message::Begin{}));
      runs.push_back(std::move(*opened));
      co_return 0;
    }());
  };
  dial();
  const auto first_run = std::chrono::steady_clock::now() + 5s;
  while (desktop_.vault_in_slot() && std::chrono::steady_clock::now() < first_run) std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(desktop_.vault_in_slot()) << "the tablet's first run has the vault";
  for (int i = 0; i < 6; ++i) dial();  // in line before the laptop
  std::this_thread::sleep_for(100ms);

  laptop_.add_note("laptop's", "waited its turn");
  EXPECT_EQ(laptop_run(), std::nullopt);
  runs.clear();
  EXPECT_EQ(desktop_.notes().size(), 1u);
}

}  // namespace
}  // namespace tsl::sync
