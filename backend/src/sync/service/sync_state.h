#pragma once
// The sync part of the application state: where activities are published, the run in progress,
// the last finished run, and the last inbound run that quickly repeated inbound runs of one
// device fold into. Each member has its own mutex, held only to copy a value in or out; the sink
// is called with none of them held.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/ids.h"
#include "sync/exchange/activity.h"

namespace tsl::sync {

using ActivitySink = std::function<void(const SyncActivity&)>;

class SyncState {
 public:
  // Replaces the sink stored before.
  void set_sink(ActivitySink sink);
  // Started and progress become the current activity; finished clears it and becomes the last
  // run, its results counting the conflicts held for their devices; listening changes neither. Then the sink, if any, gets it. Never fails.
  void record(SyncActivity activity);
  std::optional<SyncActivity> current_activity() const;
  std::optional<SyncActivity> last_run() const;
  // An inbound run of the device that ends within 4 whole seconds of its previous one adds that
  // run's counts (and takes its name) when the last run is still that incoming one.
  PeerSyncResult fold_inbound_run(const PeerId& peer, PeerSyncResult result,
                                  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  // A conflict found after a run, in a note that run brought from the device: counted in the
  // next run with that device that ends without an error, the run that takes the conflict's
  // snapshot there, where it is counted too.
  void hold_conflict(const PeerId& peer);
  // The reporter one exchange hands its progress to.
  ProgressReporter progress_reporter(SyncDirection direction, std::string peer_name);

 private:
  void count_held_conflicts(activity::Finished& finished);

  mutable std::mutex sink_mutex_;
  std::shared_ptr<const ActivitySink> sink_;
  mutable std::mutex current_mutex_;
  std::optional<SyncActivity> current_;
  mutable std::mutex last_run_mutex_;
  std::optional<SyncActivity> last_run_;
  std::mutex last_inbound_mutex_;
  std::optional<std::pair<PeerId, std::chrono::steady_clock::time_point>> last_inbound_;
  std::mutex held_conflicts_mutex_;
  std::map<std::string, std::uint64_t> held_conflicts_;  // by the device's id in hex
};

}  // namespace tsl::sync
