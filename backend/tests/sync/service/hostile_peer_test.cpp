// The desktop's real listener against what a hostile party on the network can do: replay a
// message 1 recorded from the laptop's real run, hold connections open without a word, and, as a
// paired device, send a message one byte at a time. The desktop's vault stays usable, nothing
// reports a sync, and the laptop's own run still gets through.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "sync/app_devices.h"
#include "sync/devices/device_key_store.h"
#include "sync/loopback.h"
#include "sync/service/outbound.h"
#include "sync/wire/wire.h"

namespace tsl::sync {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ListeningPair;

// One frame off a blocking socket: its body, or none when the connection ended first.
std::optional<std::vector<std::uint8_t>> read_one_frame(asio::ip::tcp::socket& socket) {
  std::uint8_t header[4];
  std::error_code error;
  asio::read(socket, asio::buffer(header), error);
  if (error) return std::nullopt;
  const std::size_t length = std::size_t{header[0]} << 24 | std::size_t{header[1]} << 16 |
                             std::size_t{header[2]} << 8 | std::size_t{header[3]};
  std::vector<std::uint8_t> body(length);
  asio::read(socket, asio::buffer(body), error);
  if (error) return std::nullopt;
  return body;
}

void write_one_frame(asio::ip::tcp::socket& socket, const std::vector<std::uint8_t>& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::vector<std::uint8_t> frame{std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
  frame.insert(frame.end(), body.begin(), body.end());
  asio::write(socket, asio::buffer(frame));
}

// How long until the other end closes the connection (reading and dropping what it sends).
Clock::duration time_to_close(asio::ip::tcp::socket& socket) {
  const auto start = Clock::now();
  std::uint8_t sink[256];
  std::error_code error;
  while (!error) socket.read_some(asio::buffer(sink), error);
  return Clock::now() - start;
}

class HostilePeer : public ListeningPair {
 protected:
  HostilePeer() {
    sync_slots(desktop_.state()).activity.set_sink([this](const SyncActivity& a) {
      std::lock_guard lock(mutex_);
      if (std::holds_alternative<activity::Started>(a)) ++started_;
      if (const auto* finished = std::get_if<activity::Finished>(&a)) finished_.push_back(*finished);
    });
  }
  ~HostilePeer() override { sync_slots(desktop_.state()).activity.set_sink({}); }

  int started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  std::vector<activity::Finished> finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  // The laptop's message 1 as it went out in a real run, to a recorder where the desktop would be.
  std::vector<std::uint8_t> record_message_1() {
    asio::ip::tcp::acceptor recorder(io_, testing::loopback());
    testing::remember_address(laptop_, desktop_.id(), recorder.local_endpoint().port());
    std::optional<std::vector<std::uint8_t>> recorded;
    std::thread record([&] {
      asio::ip::tcp::socket dialled = recorder.accept();
      recorded = read_one_frame(dialled);
    });
    auto run = runtime_.run(sync_reconcile(laptop_.state()));
    record.join();
    EXPECT_TRUE(run) << run.error();
    EXPECT_TRUE(recorded);
    testing::remember_address(laptop_, desktop_);
    return recorded.value_or(std::vector<std::uint8_t>{});
  }

  asio::ip::tcp::socket dial_desktop() {
    asio::ip::tcp::socket socket(io_);
    socket.connect(testing::loopback(desktop_.port()));
    return socket;
  }

  // The laptop's own channel to the desktop, past Begin and Ready: the exchange has the vault then.
  std::optional<SecureChannel> open_run() {
    SecretKey secret = laptop_.on_vault([&](vault::Vault& vault) {
      auto stored = device_secret_for_vault(DeviceKeyStore{device_keys_file(laptop_.state().config_path), vault});
      EXPECT_TRUE(stored && *stored);
      return std::move(**stored);
    });
    const VaultId vault = laptop_.on_vault([](vault::Vault& v) { return v.vault_id(); });
    std::optional<SecureChannel> channel;
    testing::run_one(io_, [&]() -> asio::awaitable<int> {
      auto opened = co_await open_secure_channel(FramedStream(dial_desktop()), secret, desktop_.public_key(), vault);
      EXPECT_TRUE(opened) << error_text(opened.error());
      if (!opened) co_return 0;
      channel.emplace(std::move(*opened));
      EXPECT_TRUE(co_await send_message(*channel, message::Begin{}));
      auto ready = co_await recv_message(*channel);
      EXPECT_TRUE(ready && std::holds_alternative<message::Ready>(*ready));
      co_return 0;
    }());
    return channel;
  }

  // The one run the desktop reported, once its vault is back: how it ended.
  std::optional<std::string> the_runs_error() {
    desktop_.on_vault([](vault::Vault&) {});
    expect_vault_usable();
    const auto runs = finished();
    EXPECT_EQ(runs.size(), 1u);
    if (runs.size() != 1 || runs.front().results.size() != 1) return "not one run with one result";
    return runs.front().results.front().error;
  }

  // What a vault command sees: the vault in its slot, not out on a lease.
  void expect_vault_usable() {
    EXPECT_TRUE(desktop_.vault_in_slot());
    EXPECT_FALSE(desktop_.reconciling());
  }

  asio::io_context io_;
  std::mutex mutex_;
  int started_ = 0;
  std::vector<activity::Finished> finished_;
};

TEST_F(HostilePeer, AReplayedMessage1CostsOneMessage2AndHoldsNothingPastTheHandshakeDeadline) {
  laptop_.add_note("laptop's", "first");
  sync_slots(laptop_.state()).deadlines.handshake = 300ms;
  const std::vector<std::uint8_t> message1 = record_message_1();
  ASSERT_EQ(message1.size(), 96u);
  constexpr auto kHandshake = 1s;
  sync_slots(desktop_.state()).deadlines.handshake = kHandshake;
  const int started_before = started();

  // Four replays at once, as queued ones would come.
  std::vector<asio::ip::tcp::socket> replays;
  for (int i = 0; i < 4; ++i) {
    replays.push_back(dial_desktop());
    write_one_frame(replays.back(), message1);
  }
  for (auto& replay : replays) {
    auto message2 = read_one_frame(replay);
    ASSERT_TRUE(message2) << "the desktop did not answer the replay";
    EXPECT_EQ(message2->size(), 48u);
  }
  expect_vault_usable();
  EXPECT_EQ(desktop_.notes().size(), 0u);  // a vault command answers meanwhile
  for (auto& replay : replays) {
    EXPECT_LT(time_to_close(replay), kHandshake + 1s);
  }
  expect_vault_usable();
  EXPECT_EQ(started(), started_before);
  EXPECT_TRUE(finished().empty());

  // The laptop's genuine run goes through right after.
  sync_slots(laptop_.state()).deadlines.handshake = Deadlines{}.handshake;
  auto run = runtime_.run(sync_reconcile(laptop_.state()));
  ASSERT_TRUE(run) << run.error();
  ASSERT_EQ(run->size(), 1u);
  EXPECT_EQ(run->front().error, std::nullopt);
  EXPECT_EQ(desktop_.notes().size(), 1u);
}

TEST_F(HostilePeer, SilentConnectionsDoNotKeepAPairedDeviceOut) {
  // Long beside a run's own time, even a sanitized one on a busy machine: a run that had to wait
  // for the silent connections to be ended would take at least this long.
  constexpr auto kHandshake = 30s;
  for (testing::AppDevice* device : {&laptop_, &desktop_}) sync_slots(device->state()).deadlines.handshake = kHandshake;
  laptop_.add_note("laptop's", "after the silence");
  std::vector<asio::ip::tcp::socket> silent;
  for (int i = 0; i < 200; ++i) silent.push_back(dial_desktop());
  const auto start = Clock::now();
  auto run = runtime_.run(sync_reconcile(laptop_.state()));
  const auto took = Clock::now() - start;
  ASSERT_TRUE(run) << run.error();
  ASSERT_EQ(run->size(), 1u);
  EXPECT_EQ(run->front().error, std::nullopt);
  EXPECT_LT(took, kHandshake);
  EXPECT_EQ(desktop_.notes().size(), 1u);
}

// Each connection that proves nothing would be a log line: a flood of them writes a few.
TEST_F(HostilePeer, AFloodOfConnectAndCloseWritesOnlyAFewLogLines) {
  std::mutex lines_mutex;
  std::size_t lines = 0;
  log::Sink before = log::set_sink([&](const log::Record&) {
    std::lock_guard lock(lines_mutex);
    ++lines;
  });
  for (int i = 0; i < 1000; ++i) dial_desktop().close();
  // The listener has taken every one of them once a genuine run has been served after them.
  auto run = runtime_.run(sync_reconcile(laptop_.state()));
  ASSERT_TRUE(run) << run.error();
  log::set_sink(std::move(before));
  std::lock_guard lock(lines_mutex);
  // At most one interval's lines and one summary (earlier tests may have used them up).
  EXPECT_LE(lines, 11u);
}

TEST_F(HostilePeer, APairedDeviceSendingAByteAtATimeIsEndedByTheMessageDeadline) {
  constexpr auto kMessage = 1500ms;
  sync_slots(desktop_.state()).deadlines.message = kMessage;
  std::optional<SecureChannel> channel = open_run();
  ASSERT_TRUE(channel);
  EXPECT_FALSE(desktop_.vault_in_slot());  // the exchange has the vault now

  // The laptop's Offer comes first: here one byte flagged "more" at a time, each well within the
  // read deadline.
  const auto start = Clock::now();
  bool ended = false;
  while (!ended && Clock::now() - start < kMessage + 3s) {
    ended = testing::run_one(io_, [&]() -> asio::awaitable<bool> {
      const std::vector<std::uint8_t> piece{1, '{'};
      auto sealed = channel_encrypt(channel->transport(), piece);
      if (!sealed) co_return true;
      auto sent = co_await write_frame(channel->stream(), *sealed);
      co_return !sent;
    }());
    std::this_thread::sleep_for(300ms);
    if (desktop_.vault_in_slot()) break;
  }
  const auto took = Clock::now() - start;
  EXPECT_LT(took, kMessage + 1s);
  EXPECT_EQ(the_runs_error(), "the other device took too long to send a message");
}

// A paired device that keeps its exchange going with a large snapshot page after page, each well
// within the message deadline: what moves is not what was agreed, so the run's bound does not grow.
TEST_F(HostilePeer, PagesOfWhatWasNotAskedForDoNotStretchTheExchangesBound) {
  constexpr auto kExchange = 1500ms;
  sync_slots(desktop_.state()).deadlines.exchange = kExchange;
  const std::string note = "0123456789abcdef0123456789abcdef";
  std::optional<SecureChannel> channel = open_run();
  ASSERT_TRUE(channel);
  testing::run_one(io_, [&]() -> asio::awaitable<int> {
    message::Offer offered;
    offered.notes.emplace_back(note, std::string(64, '0'));
    const Message offer = std::move(offered);
    const Message want = message::Want{};
    for (const Message* ours : {&offer, &want}) {
      EXPECT_TRUE(co_await send_message(*channel, *ours));
      EXPECT_TRUE(co_await recv_message(*channel));
    }
    co_return 0;
  }());

  const auto start = Clock::now();
  for (int page = 0; Clock::now() - start < kExchange + 3s; ++page) {
    message::Send send;
    if (page == 0) {
      NoteBody body;
      body.id = note;
      body.title = "Stretched";
      body.content = "text\n";
      body.created = body.updated = "2024-01-01T00:00:00Z";
      send.notes.push_back(std::move(body));
    }
    SnapshotPayload snapshot;
    snapshot.id = fmt::format("{:032x}", page + 1);
    snapshot.meta.note = note;
    snapshot.meta.created = "2024-01-01T00:00:00Z";
    snapshot.meta.note_title = "Stretched";
    snapshot.content = std::string(std::size_t{1} << 20, 'x');
    send.snapshots.push_back(std::move(snapshot));
    send.more = true;
    const Message page_message = std::move(send);
    const bool sent = testing::run_one(io_, [&]() -> asio::awaitable<bool> {
      if (!co_await send_message(*channel, page_message)) co_return false;
      co_return static_cast<bool>(co_await recv_message(*channel));
    }());
    if (!sent) break;
    std::this_thread::sleep_for(300ms);
  }
  const auto took = Clock::now() - start;
  EXPECT_LT(took, kExchange + 1s);
  EXPECT_EQ(the_runs_error(), "the exchange took too long");
}

}  // namespace
}  // namespace tsl::sync
