// The reconcile exchange broken at every frame by a relay between the two devices: the connection
// cut, stalled, one byte damaged, or a header claiming an oversize frame. Each ends with the
// transport's error text on both sides, and clean exchanges afterwards converge with nothing lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blobs/blobs.h"
#include "notes/tags.h"
#include "notes/text_updates.h"
#include "notes/tree_operations.h"
#include "support/items.h"
#include "sync/fault_relay.h"
#include "sync/fault_sides.h"
#include "sync/fixture.h"
#include "sync/holdings.h"
#include "sync/loopback.h"
#include "sync/paired_devices.h"

namespace tsl::sync {
namespace {

using namespace std::chrono_literals;
using testing::Device;
using testing::ending_of;
using testing::Fault;
using testing::FaultPlan;
using testing::FaultRelay;
using testing::id_of;
using testing::note_meta;
using testing::Toward;
using tsl::testing::bytes_of;

constexpr std::string_view kClosed = "the connection closed";
constexpr std::string_view kSilent = "the other device stopped responding";
constexpr std::string_view kLate = "the other device did not complete the handshake in time";
constexpr std::string_view kDamaged = "the secure channel could not be established";
constexpr std::string_view kUnreadableHandshake = "secure channel error: the handshake message does not decrypt";
constexpr std::string_view kOversize = "frame claims 65536 bytes, over the 65535 limit";
constexpr std::size_t kHandshakeFrames = 2;
// A stall must end in the handshake deadline while the handshake runs, in the read deadline later.
constexpr Deadlines kShortDeadlines{5000ms, 300ms, 600ms};

// How each side of one run ended.
struct Endings {
  std::string initiator;  // empty: it succeeded
  std::string responder;
  bool operator==(const Endings&) const = default;
};

void PrintTo(const Endings& endings, std::ostream* out) {
  *out << "{initiator: \"" << endings.initiator << "\", responder: \"" << endings.responder << "\"}";
}

struct RelayedRun {
  testing::SideOutcome initiator;
  testing::SideOutcome responder;
  std::vector<Toward> frames;
  Endings endings() const { return {ending_of(initiator), ending_of(responder)}; }
};

// Two devices holding one vault that reconciled once and changed things on both sides since:
// an edit on each, a deletion, a new note with an image and a text long enough for two pieces,
// and a new tag.
class Scenario {
 public:
  Scenario() {
    devices_.laptop.put_note(id_of(1), note_meta("One"), "one\n");
    devices_.laptop.put_note(id_of(2), note_meta("Two"), "two\n");
    devices_.desktop.put_note(id_of(3), note_meta("Three"), "three\n");
    const RelayedRun first = run(FaultPlan{});
    EXPECT_EQ(first.endings(), Endings{});

    EXPECT_TRUE(notes::write_note_text(devices_.laptop.vault(), id_of(1), "One", "one, edited on the laptop\n"));
    EXPECT_TRUE(notes::write_note_text(devices_.desktop.vault(), id_of(2), "Two", "two, edited on the desktop\n"));
    EXPECT_TRUE(notes::delete_note_item(devices_.desktop.vault(), id_of(3)));
    const std::string blob = blobs::store_blob(devices_.laptop.vault(), bytes_of("png bytes"), "image/png").value();
    long_note_ =
        parse_item_id(notes::create_note_item(devices_.laptop.vault(), "Long", std::nullopt, false).value()).value();
    long_text_ = std::string(100000, 'l') + "\n![](tsl-blob:" + blob + ")\n";
    EXPECT_TRUE(notes::write_note_text(devices_.laptop.vault(), long_note_, "Long", long_text_));
    EXPECT_TRUE(notes::insert_new_tag(devices_.desktop.vault(), "work", "#123"));
  }

  // One exchange through a relay that follows `plan`: the laptop dials.
  RelayedRun run(FaultPlan plan, Deadlines deadlines = {}) {
    auto dialled = testing::socket_pair(io_);
    auto accepted = testing::socket_pair(io_);
    FaultRelay relay(std::move(dialled.far), std::move(accepted.near), std::move(plan));
    const VaultId vault = devices_.laptop.vault().vault_id();
    auto [initiator, relayed, responder] = testing::run_all(
        io_,
        testing::dialling_side(std::move(dialled.near), devices_.laptop.vault(), devices_.laptop_key,
                               devices_.desktop_key.public_key(), vault, devices_.desktop.id(), deadlines),
        relay.run(),
        testing::accepting_side(std::move(accepted.far), devices_.desktop.vault(), devices_.desktop_key,
                                devices_.laptop_key.public_key(), vault, devices_.laptop.id(), deadlines));
    return RelayedRun{std::move(initiator), std::move(responder), relay.frames()};
  }

  // Clean exchanges until one moves nothing (three at most, as a sync run's passes), then both
  // devices hold every change of both sides, and the broken run left no conflict behind.
  void expect_nothing_lost() {
    for (int pass = 0; pass < 3; ++pass) {
      const RelayedRun clean = run(FaultPlan{});
      ASSERT_EQ(clean.endings(), Endings{}) << "pass " << pass;
      EXPECT_EQ(clean.initiator->conflicted + clean.responder->conflicted, 0u);
      if (*clean.initiator == ReconcileCounts{} && *clean.responder == ReconcileCounts{}) break;
    }
    testing::expect_converged(devices_.laptop, devices_.desktop);
    for (Device* device : {&devices_.laptop, &devices_.desktop}) {
      SCOPED_TRACE(device->name());
      EXPECT_EQ(device->text(id_of(1)), "one, edited on the laptop\n");
      EXPECT_EQ(device->text(id_of(2)), "two, edited on the desktop\n");
      EXPECT_FALSE(device->meta(id_of(3)).has_value());
      EXPECT_EQ(device->text(long_note_), long_text_);
      EXPECT_EQ(vault::list_blobs(device->vault(), ItemKind::Blob).value().size(), 1u);
      EXPECT_EQ(catalogue_entries(device->vault()).value().size(), 1u);
    }
  }

 private:
  asio::io_context io_;
  testing::PairedDevices devices_;
  ItemId long_note_{};
  std::string long_text_;
};

// The frames of one whole exchange of the scenario, with their directions.
const std::vector<Toward>& exchange_frames() {
  static const std::vector<Toward> frames = [] {
    Scenario scenario;
    const RelayedRun run = scenario.run(FaultPlan{});
    EXPECT_EQ(run.endings(), Endings{});
    return run.frames;
  }();
  return frames;
}

// The responder's last message is the last frame: once the initiator's Ack has reached it, it is
// done, whatever happens to its own Ack on the way back.
bool responder_done_before(std::size_t frame) { return frame == exchange_frames().size(); }

TEST(FaultRelay, PassesAWholeExchangeOfSeveralPiecesUnchanged) {
  const std::vector<Toward>& frames = exchange_frames();
  // Two handshake frames, then Offer, Want, Send (the long note in two pieces), Fetch, Blobs and
  // Ack both ways.
  ASSERT_EQ(frames.size(), kHandshakeFrames + 13);
  EXPECT_EQ(frames.front(), Toward::Responder);
  EXPECT_EQ(frames.back(), Toward::Initiator);
  Scenario scenario;
  EXPECT_EQ(scenario.run(FaultPlan{}).endings(), Endings{});
  scenario.expect_nothing_lost();
}

TEST(FaultRelay, ACutAfterAnyFrameClosesBothSidesAndLosesNothing) {
  const std::size_t total = exchange_frames().size();
  for (std::size_t passed = 0; passed < total; ++passed) {
    SCOPED_TRACE(::testing::Message() << "cut after frame " << passed);
    Scenario scenario;
    const std::string responder(responder_done_before(passed + 1) ? "" : kClosed);
    EXPECT_EQ(scenario.run(FaultPlan{Fault::Drop, passed, {}}).endings(), (Endings{std::string(kClosed), responder}));
    scenario.expect_nothing_lost();
  }
}

TEST(FaultRelay, AStallEndsInTheHandshakeDeadlineOrTheReadDeadlineAndLosesNothing) {
  const std::size_t total = exchange_frames().size();
  for (std::size_t passed = 0; passed < total; ++passed) {
    SCOPED_TRACE(::testing::Message() << "stall after frame " << passed);
    Scenario scenario;
    // The responder's handshake is over once it has answered message 1.
    const std::string initiator(passed < kHandshakeFrames ? kLate : kSilent);
    const std::string responder(passed == 0 ? kLate : responder_done_before(passed + 1) ? "" : kSilent);
    EXPECT_EQ(scenario.run(FaultPlan{Fault::Stall, passed, {}}, kShortDeadlines).endings(),
              (Endings{initiator, responder}));
    scenario.expect_nothing_lost();
  }
}

// The side a damaged frame reaches fails with `text`; the other sees the connection close.
Endings damaged_endings(std::size_t frame, std::string_view text) {
  const bool to_responder = exchange_frames()[frame - 1] == Toward::Responder;
  const std::string responder(to_responder ? text : responder_done_before(frame) ? "" : kClosed);
  return Endings{std::string(to_responder ? kClosed : text), responder};
}

TEST(FaultRelay, OneFlippedByteInAnyFrameFailsItsReaderAndLosesNothing) {
  const std::size_t total = exchange_frames().size();
  for (std::size_t frame = 1; frame <= total; ++frame) {
    SCOPED_TRACE(::testing::Message() << "byte flipped in frame " << frame);
    Scenario scenario;
    // A handshake message that does not decrypt is told by the library's name for it.
    const std::string_view text = frame <= kHandshakeFrames ? kUnreadableHandshake : kDamaged;
    EXPECT_EQ(scenario.run(FaultPlan{Fault::FlipByte, frame, {}}).endings(), damaged_endings(frame, text));
    scenario.expect_nothing_lost();
  }
}

TEST(FaultRelay, AnOversizeLengthInAnyFrameFailsItsReaderAndLosesNothing) {
  const std::size_t total = exchange_frames().size();
  for (std::size_t frame = 1; frame <= total; ++frame) {
    SCOPED_TRACE(::testing::Message() << "oversize length in frame " << frame);
    Scenario scenario;
    EXPECT_EQ(scenario.run(FaultPlan{Fault::Oversize, frame, {}}).endings(), damaged_endings(frame, kOversize));
    scenario.expect_nothing_lost();
  }
}

}  // namespace
}  // namespace tsl::sync
