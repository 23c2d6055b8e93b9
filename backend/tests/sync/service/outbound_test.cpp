// Outbound runs between AppStates with real listeners on 127.0.0.1: devices converge, strangers
// and other vaults are refused, a run stops after three passes, the vault comes back from its
// lease on every path, and two runs started at the same moment both end without a read deadline.
#include "sync/service/outbound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <variant>

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/strand.hpp>

#include "state/event_sink.h"
#include "sync/app_devices.h"
#include "sync/channel/channel.h"
#include "sync/devices/device_key_store.h"
#include "sync/exchange/exchange.h"
#include "sync/exchange/lease.h"
#include "sync/pairing/pairing_host.h"
#include "sync/pairing/pairing_join.h"
#include "sync/wire/wire.h"

namespace tsl::sync {
namespace {

using testing::AppDevice;
using testing::ListeningPair;
using testing::Runtime;

PeerSyncResult only_result(const Result<std::vector<PeerSyncResult>>& results) {
  EXPECT_TRUE(results) << results.error();
  EXPECT_EQ(results->size(), 1u);
  return results && !results->empty() ? results->front() : PeerSyncResult{};
}

std::optional<activity::Finished> last_finished(AppDevice& device) {
  auto last = sync_slots(device.state()).activity.last_run();
  if (!last) return std::nullopt;
  return std::get<activity::Finished>(*last);
}

TEST_F(ListeningPair, EditsOnBothDevicesConverge) {
  laptop_.add_note("From the laptop", "typed on the laptop");
  const ItemId shared = desktop_.add_note("From the desktop", "typed on the desktop");

  PeerSyncResult first = only_result(runtime_.run(sync_reconcile(laptop_.state())));
  EXPECT_EQ(first.peer, desktop_.id_hex());
  EXPECT_EQ(first.name, "desktop");
  EXPECT_EQ(first.error, std::nullopt);
  EXPECT_EQ(first.counts.received, 1u);
  EXPECT_EQ(first.counts.sent, 1u);
  EXPECT_EQ(laptop_.notes(), desktop_.notes());
  EXPECT_EQ(laptop_.notes().size(), 2u);

  // Both edit, and the other device runs this time.
  laptop_.edit_note(shared, "From the desktop", "the laptop changed this");
  const ItemId later = desktop_.add_note("Later", "added afterwards");
  PeerSyncResult second = only_result(runtime_.run(sync_reconcile(desktop_.state())));
  EXPECT_EQ(second.error, std::nullopt);
  EXPECT_EQ(laptop_.notes(), desktop_.notes());
  EXPECT_EQ(desktop_.notes().size(), 3u);

  auto outgoing = last_finished(desktop_);
  ASSERT_TRUE(outgoing);
  EXPECT_EQ(outgoing->direction, SyncDirection::Outgoing);
  EXPECT_TRUE(outgoing->changed);
  auto incoming = last_finished(laptop_);
  ASSERT_TRUE(incoming);
  EXPECT_EQ(incoming->direction, SyncDirection::Incoming);
  ASSERT_EQ(incoming->results.size(), 1u);
  EXPECT_EQ(incoming->results[0].name, "desktop");
  static_cast<void>(later);
}

// Pairing through the real commands, as two listening devices do it, then a run each way.
TEST(PairedThroughCommands, EditsOnBothDevicesConverge) {
  tsl::testing::TempDir dir;
  AppDevice holder(dir, "holder", testing::new_vault_file(dir, "holder"));
  AppDevice joiner(dir, "joiner", testing::new_vault_file(dir, "joiner"));
  Runtime runtime;
  const testing::StopListening stop{{&holder, &joiner}};
  holder.listen(runtime);
  joiner.listen(runtime);
  const ItemId shared = holder.add_note("Shopping", "bread");

  auto offer = runtime.run(start_pairing(holder.state(), "Holder"));
  ASSERT_TRUE(offer) << offer.error();
  auto joined = runtime.run(sync_join(joiner.state(), fmt::format("127.0.0.1:{}", offer->port),
                                      SecureString(offer->code), "Joiner"));
  ASSERT_TRUE(joined) << joined.error();
  EXPECT_EQ(joined->peer, "Holder");
  // The holder stores the joiner once its side of the exchange has ended.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (holder.on_vault([](vault::Vault& vault) { return list_paired_peers(vault).value().empty(); }) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  holder.edit_note(shared, "Shopping", "bread, milk");
  joiner.add_note("Joiner's own", "written after joining");
  PeerSyncResult first = only_result(runtime.run(sync_reconcile(joiner.state())));
  EXPECT_EQ(first.name, "Holder");
  EXPECT_EQ(first.error, std::nullopt);
  EXPECT_EQ(joiner.notes(), holder.notes());
  EXPECT_EQ(holder.notes().size(), 2u);
  // And back: the holder reaches the joiner where the join said it listens.
  joiner.edit_note(shared, "Shopping", "bread, milk, eggs");
  EXPECT_EQ(only_result(runtime.run(sync_reconcile(holder.state()))).error, std::nullopt);
  EXPECT_EQ(joiner.notes(), holder.notes());
}

TEST_F(ListeningPair, ActivitiesReachTheEventSinkInOrder) {
  std::mutex mutex;
  std::vector<std::string> kinds;
  install_run_hooks(laptop_.state());
  set_event_sink(laptop_.state(), [&](std::string_view name, std::string payload) {
    std::lock_guard lock(mutex);
    EXPECT_EQ(name, "sync://activity");
    const std::size_t start = payload.find(':') + 2;
    kinds.push_back(payload.substr(start, payload.find('"', start) - start));
  });
  desktop_.add_note("One", "text");
  only_result(runtime_.run(sync_reconcile(laptop_.state())));
  set_event_sink(laptop_.state(), {});
  // The first pass moved a note, so a second one runs; each reports the notes phase twice.
  const std::vector<std::string> expected = {"started", "progress", "progress", "started",
                                             "progress", "progress", "finished"};
  EXPECT_EQ(kinds, expected);
}

// A device of the same vault that stores the desktop as paired, while the desktop does not know
// it; and one of another vault that both sides store as paired.
TEST_F(ListeningPair, ListenerRefusesUnpairedKeysAndOtherVaults) {
  struct Case {
    const char* name;
    bool same_vault;
    bool desktop_knows_it;
  };
  for (const Case& c : {Case{"stranger", true, false}, Case{"other vault", false, true}}) {
    SCOPED_TRACE(c.name);
    tsl::testing::TempDir dir;
    AppDevice outsider(dir, "outsider", c.same_vault ? vault_file_ : testing::new_vault_file(dir, "other"));
    const DeviceIdentity desktop = desktop_.identity();
    outsider.on_vault([&](vault::Vault& vault) { ASSERT_TRUE(add_paired_peer(vault, desktop)); });
    if (c.desktop_knows_it) {
      const DeviceIdentity them = outsider.identity();
      desktop_.on_vault([&](vault::Vault& vault) { ASSERT_TRUE(add_paired_peer(vault, them)); });
    }
    testing::remember_address(outsider, desktop_);
    outsider.add_note("Outsider's", "must not arrive");
    const std::size_t before = desktop_.notes().size();

    PeerSyncResult result = only_result(runtime_.run(sync_reconcile(outsider.state())));
    EXPECT_EQ(result.error, "the connection closed");
    EXPECT_EQ(result.counts, ReconcileCounts{});
    EXPECT_EQ(desktop_.notes().size(), before);
    EXPECT_FALSE(sync_slots(desktop_.state()).activity.last_run());
  }
}

TEST_F(ListeningPair, RememberedPortSurvivesListeningOffAndOn) {
  const std::uint16_t port = laptop_.port();
  auto off = runtime_.run(sync_set_listening(laptop_.state(), false));
  ASSERT_TRUE(off) << off.error();
  EXPECT_EQ(*off, std::nullopt);
  EXPECT_EQ(current_listening_port(laptop_.state()), std::nullopt);
  EXPECT_EQ(laptop_.listen(runtime_), port);
  auto again = runtime_.run(sync_set_listening(laptop_.state(), true));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, port);
  laptop_.on_vault([&](vault::Vault& vault) {
    auto entry = load_device_key(DeviceKeyStore{device_keys_file(laptop_.state().config_path), vault});
    ASSERT_TRUE(entry && *entry);
    EXPECT_EQ((*entry)->port, port);
  });
  // The desktop still reaches it where it was.
  laptop_.add_note("After the restart", "text");
  EXPECT_EQ(only_result(runtime_.run(sync_reconcile(desktop_.state()))).error, std::nullopt);
}

TEST_F(ListeningPair, SimultaneousRunsBothEndAndOneCompletes) {
  laptop_.add_note("Laptop's", "one");
  desktop_.add_note("Desktop's", "two");
  const auto start = std::chrono::steady_clock::now();
  std::vector<asio::awaitable<Result<std::vector<PeerSyncResult>>>> runs;
  runs.push_back(sync_reconcile(laptop_.state()));
  runs.push_back(sync_reconcile(desktop_.state()));
  auto answers = runtime_.run_together(std::move(runs));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Well below the 30-second read deadline either side would otherwise wait out.
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  const PeerSyncResult of_laptop = only_result(answers[0]);
  const PeerSyncResult of_desktop = only_result(answers[1]);
  // The device of lower id is served by the other's listener once the other's run yields.
  const PeerSyncResult& lower = laptop_.id() < desktop_.id() ? of_laptop : of_desktop;
  EXPECT_EQ(lower.error, std::nullopt);
  EXPECT_EQ(laptop_.notes(), desktop_.notes());
  EXPECT_EQ(laptop_.notes().size(), 2u);
  for (AppDevice* device : {&laptop_, &desktop_}) {
    EXPECT_TRUE(device->vault_in_slot());
    EXPECT_FALSE(device->reconciling());
  }
}

// The listener's first connection comes while that device's own run holds the vault and the
// exchange lock (its dial under way): the other device's run is answered once they are given up.
TEST_F(ListeningPair, FirstConnectionWhileOwnRunHoldsTheVault) {
  AppDevice& higher = laptop_.id() < desktop_.id() ? desktop_ : laptop_;
  AppDevice& lower = &higher == &laptop_ ? desktop_ : laptop_;
  higher.add_note("Higher's", "one");
  auto exchange = sync_slots(higher.state()).exchange.try_lock();
  ASSERT_TRUE(exchange);
  auto lease = begin_reconcile(higher.state());
  ASSERT_TRUE(lease) << lease.error();
  std::thread own_run_ends([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    { auto ended = std::move(*lease); }
    exchange->release();
  });
  const PeerSyncResult result = only_result(runtime_.run(sync_reconcile(lower.state())));
  own_run_ends.join();
  EXPECT_EQ(result.error, std::nullopt);
  EXPECT_EQ(lower.notes(), higher.notes());
}

// A peer of the test's own making on 127.0.0.1: it accepts the laptop's channels and, per
// connection, does what `serve` says, on the vault of `self`.
class HandMadePeer {
 public:
  HandMadePeer(Runtime& runtime, AppDevice& self, const PublicKey& dialler)
      : strand_(asio::make_strand(runtime.pool())),
        acceptor_(strand_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
        self_(self),
        dialler_(dialler) {}

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  // From within `serve`'s step: later dials are refused.
  void stop_accepting() { acceptor_.close(); }

  // Begin, Ready, then the responder's exchange after `before_exchange` (or, with
  // `close_after_ready`, the other device's Offer and the end of the connection); `connections`
  // of them.
  template <class Step>
  asio::awaitable<int> serve(int connections, bool close_after_ready, Step before_exchange) {
    int served = 0;
    for (; served < connections; ++served) {
      auto socket = co_await acceptor_.async_accept(asio::use_awaitable);
      SecretKey secret;
      VaultId vault_id;
      self_.on_vault([&](vault::Vault& vault) {
        secret = std::move(*device_secret_for_vault(DeviceKeyStore{device_keys_file(self_.state().config_path), vault}).value());
        vault_id = vault.vault_id();
      });
      FramedStream stream(std::move(socket));
      auto set_up = accept_secure_channel(std::move(stream), secret, vault_id, {dialler_});
      auto channel = co_await std::move(set_up);
      if (!channel) co_return served;
      auto begin = co_await recv_message(*channel);
      const Message ready = message::Ready{};
      auto sent = co_await send_message(*channel, ready);
      if (!begin || !sent) continue;
      if (close_after_ready) {
        // The Offer read first: closing with bytes unread would reset the connection instead.
        auto offer = co_await recv_message(*channel);
        continue;
      }
      before_exchange();
      auto slot = lock_named(self_.state().vault);
      vault::Vault vault = std::move(***slot);
      (*slot)->reset();
      slot->release();
      const PeerId dialler = peer_id_of_key(dialler_);
      const ProgressReporter ignore = [](const TransferProgress&) {};
      auto counts = co_await run_reconcile(vault, *channel, dialler, std::nullopt, false, ignore);
      auto back = lock_named(self_.state().vault);
      (*back)->emplace(std::move(vault));
      if (!counts) co_return served;
    }
    co_return served;
  }

 private:
  asio::strand<asio::thread_pool::executor_type> strand_;
  asio::ip::tcp::acceptor acceptor_;
  AppDevice& self_;
  PublicKey dialler_;
};

class HandMadePair : public ::testing::Test {
 protected:
  HandMadePair()
      : vault_file_(testing::new_vault_file(dir_, "shared")),
        laptop_(dir_, "laptop", vault_file_),
        peer_(dir_, "peer", vault_file_) {
    testing::pair(laptop_, peer_);
  }

  tsl::testing::TempDir dir_;
  std::filesystem::path vault_file_;
  AppDevice laptop_;
  AppDevice peer_;
  Runtime runtime_;
};

TEST_F(HandMadePair, RunStopsAfterThreePasses) {
  // The peer changes a note before every exchange, so every pass moves something.
  const ItemId note = peer_.add_note("Restless", "version 0");
  HandMadePeer hand_made(runtime_, peer_, laptop_.public_key());
  testing::remember_address(laptop_, peer_.id(), hand_made.port());
  int version = 0;
  auto served = std::async(std::launch::async, [&] {
    return runtime_.run(hand_made.serve(kMaxPasses + 1, false, [&] {
      peer_.edit_note(note, "Restless", "version " + std::to_string(++version));
    }));
  });
  PeerSyncResult result = only_result(runtime_.run(sync_reconcile(laptop_.state())));
  EXPECT_EQ(result.error, std::nullopt);
  // New here in the first pass, then taken over as changed in the next two.
  EXPECT_EQ(result.counts.received, 1u);
  EXPECT_EQ(result.counts.merged, 2u);
  // A fourth connection never came: the peer still waits for it; the test ends it by a dial.
  auto knock = runtime_.run(connect_to_peer(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), hand_made.port())));
  EXPECT_TRUE(knock);
  knock->close();
  EXPECT_EQ(served.get(), kMaxPasses);
}

TEST_F(HandMadePair, ALaterPassThatCannotConnectLeavesACompletedRunAsItWas) {
  peer_.add_note("New there", "text");
  HandMadePeer hand_made(runtime_, peer_, laptop_.public_key());
  testing::remember_address(laptop_, peer_.id(), hand_made.port());
  auto served = std::async(std::launch::async,
                           [&] { return runtime_.run(hand_made.serve(1, false, [&] { hand_made.stop_accepting(); })); });
  PeerSyncResult result = only_result(runtime_.run(sync_reconcile(laptop_.state())));
  EXPECT_EQ(served.get(), 1);
  EXPECT_EQ(result.error, std::nullopt) << "the second pass found nothing to do and could not connect";
  EXPECT_EQ(result.counts.received, 1u);
}

TEST_F(HandMadePair, VaultComesBackFromItsLeaseOnEveryPath) {
  HandMadePeer hand_made(runtime_, peer_, laptop_.public_key());
  const std::uint16_t open_port = hand_made.port();
  std::uint16_t closed_port = 0;
  {
    asio::ip::tcp::acceptor closed(runtime_.pool(), asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    closed_port = closed.local_endpoint().port();
  }
  const auto keys = device_keys_file(laptop_.state().config_path);
  struct Case {
    const char* name;
    std::uint16_t port;
    bool close_after_ready;
    bool without_key;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"nothing listens", closed_port, false, false, "connection error: Connection refused"},
      {"closed after Ready", open_port, true, false, "the connection closed"},
      {"no key on this device", open_port, false, true,
       "This device has no sync identity yet \u2014 pair it first"},
      {"completed", open_port, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::remember_address(laptop_, peer_.id(), c.port);
    if (c.without_key) std::filesystem::rename(keys, keys.string() + ".away");
    std::future<int> served;
    if (c.port == open_port && !c.without_key) {
      served = std::async(std::launch::async, [&] { return runtime_.run(hand_made.serve(1, c.close_after_ready, [] {})); });
    }
    PeerSyncResult result = only_result(runtime_.run(sync_reconcile(laptop_.state())));
    EXPECT_EQ(result.error, c.error);
    if (served.valid()) served.get();
    if (c.without_key) std::filesystem::rename(keys.string() + ".away", keys);
    EXPECT_TRUE(laptop_.vault_in_slot());
    EXPECT_FALSE(laptop_.reconciling());
  }
}

}  // namespace
}  // namespace tsl::sync
