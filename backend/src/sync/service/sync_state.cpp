// Recording sync activities and folding repeated inbound runs.
#include "sync/service/sync_state.h"

#include "base/hex.h"

namespace tsl::sync {

// The sink is shared by pointer so that record can call it without the mutex. A call already under
// way keeps the replaced sink alive until it returns, so the old sink may still receive one
// activity after this method ends.
void SyncState::set_sink(ActivitySink sink) {
  auto shared = std::make_shared<const ActivitySink>(std::move(sink));
  std::lock_guard lock(sink_mutex_);
  sink_ = std::move(shared);
}

void SyncState::record(SyncActivity activity) {
  if (std::holds_alternative<activity::Started>(activity) || std::holds_alternative<activity::Progress>(activity)) {
    std::lock_guard lock(current_mutex_);
    current_ = activity;
  } else if (auto* finished = std::get_if<activity::Finished>(&activity)) {
    // Runs before the activity is stored or published and changes it in place, so the last run and
    // the sink both see the added conflicts.
    count_held_conflicts(*finished);
    {
      std::lock_guard lock(current_mutex_);
      current_.reset();
    }
    std::lock_guard lock(last_run_mutex_);
    last_run_ = activity;
  }
  std::shared_ptr<const ActivitySink> sink;
  {
    std::lock_guard lock(sink_mutex_);
    sink = sink_;
  }
  // With no mutex held, the sink may itself call back into this object, for example to read the
  // last run, without deadlocking.
  if (sink && *sink) (*sink)(activity);
}

std::optional<SyncActivity> SyncState::current_activity() const {
  std::lock_guard lock(current_mutex_);
  return current_;
}

std::optional<SyncActivity> SyncState::last_run() const {
  std::lock_guard lock(last_run_mutex_);
  return last_run_;
}

// Must be called before the new run is recorded as finished, since it reads the previous run from
// last_run. As the folded result becomes the last run in turn, totals build up: runs moving 2, 3
// and 1 notes in quick succession end as 6.
PeerSyncResult SyncState::fold_inbound_run(const PeerId& peer, PeerSyncResult result,
                                           std::chrono::steady_clock::time_point now) {
  std::optional<std::pair<PeerId, std::chrono::steady_clock::time_point>> previous;
  {
    std::lock_guard lock(last_inbound_mutex_);
    // Stored even when nothing is folded, so the window is measured from the latest inbound run
    // and slides along with a series.
    previous = std::exchange(last_inbound_, std::pair{peer, now});
  }
  if (!previous || previous->first != peer) return result;
  // A time at or before the previous one counts as 0 instead of going negative. The cast drops
  // fractions: 4.9 seconds becomes 4 and still folds, 5.0 does not.
  const auto elapsed = now > previous->second
                           ? std::chrono::duration_cast<std::chrono::seconds>(now - previous->second).count()
                           : 0;
  if (elapsed > 4) return result;
  const auto last = last_run();
  const auto* finished = last ? std::get_if<activity::Finished>(&*last) : nullptr;
  // An outgoing run recorded in between ends the series, so its counts are never added to an
  // inbound result.
  if (!finished || finished->direction != SyncDirection::Incoming) return result;
  for (const PeerSyncResult& earlier : finished->results) {
    if (earlier.peer != result.peer) continue;
    result.name = earlier.name;
    result.counts += earlier.counts;
    break;
  }
  return result;
}

void SyncState::hold_conflict(const PeerId& peer) {
  std::lock_guard lock(held_conflicts_mutex_);
  // The key is the same hex text that results carry as their peer, which is how
  // count_held_conflicts finds it. A first conflict starts from 0.
  ++held_conflicts_[hex_string(peer.view())];
}

void SyncState::count_held_conflicts(activity::Finished& finished) {
  std::lock_guard lock(held_conflicts_mutex_);
  for (PeerSyncResult& result : finished.results) {
    // A failed run leaves the held count in place for a later one; a successful run takes it and
    // erases it, so each conflict is added once.
    if (result.error) continue;
    const auto held = held_conflicts_.find(result.peer);
    if (held == held_conflicts_.end()) continue;
    result.counts.conflicted += held->second;
    held_conflicts_.erase(held);
  }
}

ProgressReporter SyncState::progress_reporter(SyncDirection direction, std::string peer_name) {
  // The reporter keeps a plain pointer to this object and must not outlive it; the name is its own
  // copy.
  return [this, direction, name = std::move(peer_name)](const TransferProgress& progress) {
    record(activity::Progress{direction, name, progress});
  };
}

}  // namespace tsl::sync
