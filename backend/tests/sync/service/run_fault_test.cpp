// Sync runs between two AppStates broken by the fault relay: the laptop's sync_reconcile dials the
// desktop's real listener through a relay in front of it, which cuts the connection, stalls it,
// damages one byte of a frame or claims an oversize frame. The laptop's result and the desktop's
// inbound result carry the transport's error text, the desktop's vault is back in its slot, and
// the next run converges.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "sync/app_devices.h"
#include "sync/fault_relay.h"
#include "sync/loopback.h"
#include "sync/service/outbound.h"

namespace tsl::sync {
namespace {

using namespace std::chrono_literals;
using testing::Fault;
using testing::FaultPlan;
using testing::FaultRelay;
using testing::ListeningPair;

constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

// A relay in front of a listener, on a thread of its own: every connection accepted on its port
// goes on to the listener's, the first one through `plan`, later ones unchanged.
class RelayInFront {
 public:
  RelayInFront(std::uint16_t listener, FaultPlan plan) : listener_(listener), plan_(std::move(plan)) {
    asio::co_spawn(io_, serve(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  RelayInFront(const RelayInFront&) = delete;
  RelayInFront& operator=(const RelayInFront&) = delete;
  // The connections have ended by now; closing the acceptor ends the last task.
  ~RelayInFront() {
    asio::post(io_, [this] { acceptor_.close(); });
    thread_.join();
  }

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  static asio::awaitable<void> relay_one(std::shared_ptr<FaultRelay> relay) { co_await relay->run(); }

  asio::awaitable<void> serve() {
    for (bool first = true;; first = false) {
      auto [accept_error, dialled] = co_await acceptor_.async_accept(kTuple);
      if (accept_error) co_return;
      asio::ip::tcp::socket onward(io_);
      auto [connect_error] = co_await onward.async_connect(testing::loopback(listener_), kTuple);
      if (connect_error) continue;
      auto relay = std::make_shared<FaultRelay>(std::move(dialled), std::move(onward), first ? plan_ : FaultPlan{});
      asio::co_spawn(io_, relay_one(relay), asio::detached);
    }
  }

  std::uint16_t listener_;
  FaultPlan plan_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_{io_, testing::loopback()};
  std::thread thread_;
};

constexpr std::string_view kClosed = "the connection closed";
constexpr std::string_view kSilent = "the other device stopped responding";
constexpr std::string_view kDamaged = "the secure channel could not be established";
constexpr std::string_view kOversize = "frame claims 65536 bytes, over the 65535 limit";

// The frames of a run of one page each way, counted from 1: message 1 and 2, Begin, Ready, then
// Offer, Want, Send, Fetch, Blobs and Ack, the laptop's first each time.
struct Case {
  const char* what;
  FaultPlan plan;
  std::string_view laptop;   // the laptop's result for the desktop
  std::string_view desktop;  // the desktop's inbound result for the laptop
};

class RunFaults : public ListeningPair {
 protected:
  std::optional<SyncActivity> desktop_last_run() { return sync_slots(desktop_.state()).activity.last_run(); }

  // The desktop's inbound result once its listener has published one after `before` (the
  // laptop's run can end first), or none.
  std::optional<PeerSyncResult> desktop_inbound_result(const std::optional<SyncActivity>& before) {
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < give_up) {
      const auto last = desktop_last_run();
      if (last && last != before) {
        const auto& finished = std::get<activity::Finished>(*last);
        EXPECT_EQ(finished.direction, SyncDirection::Incoming);
        if (finished.results.size() == 1) return finished.results.front();
        return std::nullopt;
      }
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }

  PeerSyncResult laptop_run() {
    auto results = runtime_.run(sync_reconcile(laptop_.state()));
    EXPECT_TRUE(results) << results.error();
    EXPECT_TRUE(results && results->size() == 1u);
    return results && !results->empty() ? results->front() : PeerSyncResult{};
  }
};

TEST_F(RunFaults, EachFaultEndsWithItsTextOnBothDevicesAndTheNextRunConverges) {
  const Case cases[] = {
      // A connection that closes before Ready counts as the other device's refusal, after which
      // the run tries once more: the cuts come after it.
      {"cut after Ready", FaultPlan{Fault::Drop, 4, {}}, kClosed, kClosed},
      {"cut after the laptop's page", FaultPlan{Fault::Drop, 9, {}}, kClosed, kClosed},
      {"stall after the offers", FaultPlan{Fault::Stall, 6, {}}, kSilent, kSilent},
      {"Ready damaged", FaultPlan{Fault::FlipByte, 4, {}}, kDamaged, kClosed},
      {"the laptop's Ack oversize", FaultPlan{Fault::Oversize, 15, {}}, kClosed, kOversize},
  };
  std::size_t notes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    laptop_.add_note("laptop's", c.what);
    desktop_.add_note("desktop's", c.what);
    notes += 2;
    const bool stall = c.plan.fault == Fault::Stall;
    for (testing::AppDevice* device : {&laptop_, &desktop_}) {
      sync_slots(device->state()).deadlines.read = stall ? 600ms : Deadlines{}.read;
    }
    {
      RelayInFront relay(desktop_.port(), c.plan);
      testing::remember_address(laptop_, desktop_.id(), relay.port());
      const auto before = desktop_last_run();
      const PeerSyncResult failed = laptop_run();
      EXPECT_EQ(failed.error, std::string(c.laptop));
      EXPECT_EQ(failed.counts, ReconcileCounts{});
      const auto inbound = desktop_inbound_result(before);
      ASSERT_TRUE(inbound) << "the desktop published no inbound result";
      EXPECT_EQ(inbound->error, std::string(c.desktop));
      EXPECT_EQ(inbound->name, "laptop");
      EXPECT_TRUE(desktop_.vault_in_slot());
    }
    for (testing::AppDevice* device : {&laptop_, &desktop_}) sync_slots(device->state()).deadlines = Deadlines{};
    testing::remember_address(laptop_, desktop_);
    EXPECT_EQ(laptop_run().error, std::nullopt);
    EXPECT_EQ(laptop_.notes(), desktop_.notes());
    EXPECT_EQ(laptop_.notes().size(), notes);
  }
}

}  // namespace
}  // namespace tsl::sync
