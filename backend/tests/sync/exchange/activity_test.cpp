// Sync activities: their JSON forms byte for byte, what recording one keeps, the folding of
// quickly repeated inbound runs of one device, and the conflicts held for a device's next run.
#include "sync/service/sync_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace tsl::sync {
namespace {

using namespace std::chrono_literals;

// Checks sync activities from three sides: their JSON text, what a SyncState keeps and publishes
// as they are recorded, and how inbound results are changed before or while they are recorded. A
// SyncState remembers the current run, the last finished run, the last inbound run and the held
// conflicts, so the order of calls within a test is part of what it checks. Times are passed in or
// written as literals, which keeps the results independent of the clock.
PeerId counting_id() {
  PeerId id;
  for (std::uint8_t i = 0; i < 16; ++i) id.bytes[i] = i;
  return id;
}

// The end time is a fixed string, so it plays no part in folding: that goes by the time point
// given to fold_inbound_run.
activity::Finished incoming(std::vector<PeerSyncResult> results) {
  return activity::Finished{SyncDirection::Incoming, std::move(results), true, std::nullopt, "2024-05-01T10:00:00Z"};
}

TEST(SyncActivityJson, EveryVariantByteForByte) {
  // Five different counts make a swapped pair of fields show in the JSON, and the quotes in the
  // name force escaping.
  const PeerSyncResult ok = peer_result_ok(counting_id(), "desk \"top\"", ReconcileCounts{1, 2, 3, 4, 5});
  EXPECT_EQ(ok.peer, "000102030405060708090a0b0c0d0e0f");
  const struct {
    SyncActivity activity;
    std::string_view json;
  } cases[] = {
      {activity::Listening{51234}, R"({"kind":"listening","port":51234})"},
      {activity::Listening{}, R"({"kind":"listening","port":null})"},
      {activity::Started{SyncDirection::Outgoing, "desktop"}, R"({"kind":"started","direction":"outgoing","peer":"desktop"})"},
      {activity::Progress{SyncDirection::Incoming, "laptop", TransferProgress{TransferPhase::Images, 1, 2, 3, 4}},
       R"({"kind":"progress","direction":"incoming","peer":"laptop","phase":"images","received":1,"toReceive":2,"sent":3,"toSend":4})"},
      {activity::Finished{SyncDirection::Outgoing, {}, false, std::nullopt, "2024-05-01T10:00:00Z"},
       R"({"kind":"finished","direction":"outgoing","results":[],"changed":false,"error":null,"finishedAt":"2024-05-01T10:00:00Z"})"},
      {activity::Finished{SyncDirection::Incoming, {ok, peer_result_failed(counting_id(), "x", "the connection closed")},
                          true, "boom", "2024-05-01T10:00:00Z"},
       R"({"kind":"finished","direction":"incoming","results":[{"peer":"000102030405060708090a0b0c0d0e0f","name":"desk \"top\"","error":null,"received":1,"merged":2,"conflicted":3,"deleted":4,"sent":5},{"peer":"000102030405060708090a0b0c0d0e0f","name":"x","error":"the connection closed","received":0,"merged":0,"conflicted":0,"deleted":0,"sent":0}],"changed":true,"error":"boom","finishedAt":"2024-05-01T10:00:00Z"})"},
  };
  // The whole text is compared, so key order and the explicit nulls belong to the form. A failed
  // result carries the same keys as a good one, with its counts at 0.
  for (const auto& c : cases) EXPECT_EQ(activity_json(c.activity), c.json);
}

TEST(SyncStateRecord, KeepsTheRunInProgressAndTheLastFinishedOneAndPublishesEveryActivity) {
  SyncState state;
  std::vector<SyncActivity> published;
  state.record(activity::Started{SyncDirection::Outgoing, "early"});  // before the sink: kept, not published
  state.set_sink([&](const SyncActivity& a) { published.push_back(a); });
  EXPECT_TRUE(state.current_activity().has_value());
  // Listening is published like the others but is not a run, so it must not displace the outgoing
  // run in progress.
  state.record(activity::Listening{7});
  EXPECT_EQ(state.current_activity(), SyncActivity(activity::Started{SyncDirection::Outgoing, "early"}));
  EXPECT_FALSE(state.last_run().has_value());
  // The reporter is bound to one direction and peer; calling it records a Progress activity, which
  // replaces the Started one as the current activity.
  auto report = state.progress_reporter(SyncDirection::Outgoing, "desktop");
  report(TransferProgress{TransferPhase::Notes, 0, 1, 0, 0});
  EXPECT_EQ(state.current_activity(),
            SyncActivity(activity::Progress{SyncDirection::Outgoing, "desktop", TransferProgress{TransferPhase::Notes, 0, 1, 0, 0}}));
  const activity::Finished finished = incoming({});
  state.record(finished);
  EXPECT_FALSE(state.current_activity().has_value());
  EXPECT_EQ(state.last_run(), SyncActivity(finished));
  // Listening, Progress and Finished make three; the Started activity came before the sink was
  // set.
  EXPECT_EQ(published.size(), 3u);
}

// The window counts whole seconds: a gap of 4.9 s still folds, one of 5 s no longer does.
TEST(SyncStateFold, AddsAnInboundRunEndingWithinFourSecondsOfTheSameDevicesLast) {
  const PeerId peer = counting_id();
  PeerId other = peer;
  other.bytes[15] = 0xff;
  // Made-up time points hit the edge of the window exactly, which real waiting could not.
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  struct Case {
    const char* what;
    PeerId second_peer;
    std::chrono::steady_clock::duration gap;
    bool outgoing_between;
    std::uint64_t expected_received;
  } cases[] = {{"3 s apart folds", peer, 3s, false, 3},
               {"4.9 s apart folds", peer, 4900ms, false, 3},
               {"5 s apart stays", peer, 5s, false, 2},
               {"another device stays", other, 1s, false, 2},
               {"an outgoing run between stays", peer, 1s, true, 2}};
  for (const Case& c : cases) {
    // Each case needs a fresh state, or the run of the case before could be folded into this one.
    SyncState state;
    PeerSyncResult first = peer_result_ok(peer, "first name", ReconcileCounts{1, 1, 1, 1, 1});
    // The caller folds first and records what comes back. With no earlier run to add to, the first
    // result passes through.
    state.record(incoming({state.fold_inbound_run(peer, first, t0)}));
    if (c.outgoing_between) {
      // An outgoing run in between ends the chance to fold, although the gap of 1 s alone would
      // allow it.
      state.record(activity::Finished{SyncDirection::Outgoing, {}, false, std::nullopt, "t"});
    }
    PeerSyncResult second = peer_result_failed(peer, "later name", "the connection closed");
    // Received counts of 1 and 2 tell the outcomes apart: 1 + 2 = 3 after a fold, 2 when the
    // second run stands alone.
    second.counts = ReconcileCounts{2, 2, 2, 2, 2};
    const PeerSyncResult folded = state.fold_inbound_run(c.second_peer, second, t0 + c.gap);
    EXPECT_EQ(folded.counts.received, c.expected_received) << c.what;
    EXPECT_EQ(folded.error, second.error) << c.what;
    // A folded result takes its error from the later run but keeps the name of the first.
    EXPECT_EQ(folded.name, c.expected_received == 3 ? "first name" : "later name") << c.what;
  }
}

// A conflict the page found after a run counts in the next run with its device that succeeds, once.
TEST(SyncStateHeldConflicts, CountInTheNextRunWithTheirDeviceThatEndsWithoutAnError) {
  const PeerId peer = counting_id();
  PeerId other = peer;
  other.bytes[15] = 0xff;
  SyncState state;
  state.hold_conflict(peer);
  // Holding twice for one device adds up to two conflicts instead of marking the device once.
  state.hold_conflict(peer);
  // Records an inbound run and reads the conflict counts back from last_run(), because the held
  // conflicts are added by record() and not by the results passed in.
  const auto conflicted = [&](std::vector<PeerSyncResult> results) {
    state.record(incoming(std::move(results)));
    std::vector<std::uint64_t> counts;
    const auto last = state.last_run();
    for (const auto& result : std::get<activity::Finished>(*last).results) counts.push_back(result.counts.conflicted);
    return counts;
  };
  const ReconcileCounts one_conflict{.conflicted = 1};
  EXPECT_EQ(conflicted({peer_result_ok(other, "other", {})}), std::vector<std::uint64_t>{0}) << "another device";
  EXPECT_EQ(conflicted({peer_result_failed(peer, "desk", "the connection closed")}), std::vector<std::uint64_t>{0})
      << "a failed run";
  // The run's own conflict and the two held ones give 1 + 2 = 3. They go to the matching device
  // only, and neither of the two runs before has used them up.
  EXPECT_EQ(conflicted({peer_result_ok(other, "other", {}), peer_result_ok(peer, "desk", one_conflict)}),
            (std::vector<std::uint64_t>{0, 3}))
      << "the next run with the device";
  EXPECT_EQ(conflicted({peer_result_ok(peer, "desk", {})}), std::vector<std::uint64_t>{0}) << "counted once";
}

}  // namespace
}  // namespace tsl::sync
