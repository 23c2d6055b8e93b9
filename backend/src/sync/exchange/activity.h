#pragma once
// What a sync run reports to the page: the run's start, its transfer progress, its end with one
// result per device, and the listener's port. Each activity has one compact JSON form, the
// payload of the "sync://activity" event and a member of the sync status.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/ids.h"
#include "sync/exchange/counts.h"
#include "sync/exchange/transfer_progress.h"

namespace tsl::json {
class Writer;
}

namespace tsl::sync {

enum class SyncDirection : std::uint8_t { Outgoing = 0, Incoming = 1 };

// The outcome of one run with one device; all counts zero when it failed.
struct PeerSyncResult {
  std::string peer;  // the device id in 32 lower-case hex digits
  std::string name;
  std::optional<std::string> error;
  ReconcileCounts counts;
  bool operator==(const PeerSyncResult&) const = default;
};

namespace activity {
struct Listening {
  std::optional<std::uint16_t> port;  // none when the listener stopped
  bool operator==(const Listening&) const = default;
};
struct Started {
  SyncDirection direction = SyncDirection::Outgoing;
  std::string peer;  // the other device's name
  bool operator==(const Started&) const = default;
};
struct Progress {
  SyncDirection direction = SyncDirection::Outgoing;
  std::string peer;
  TransferProgress progress;
  bool operator==(const Progress&) const = default;
};
struct Finished {
  SyncDirection direction = SyncDirection::Outgoing;
  std::vector<PeerSyncResult> results;
  bool changed = false;  // the run itself moved something
  std::optional<std::string> error;  // what ended the whole run early
  std::string finished_at;
  bool operator==(const Finished&) const = default;
};
}  // namespace activity

using SyncActivity =
    std::variant<activity::Listening, activity::Started, activity::Progress, activity::Finished>;

PeerSyncResult peer_result_ok(const PeerId& peer, std::string name, const ReconcileCounts& counts);
PeerSyncResult peer_result_failed(const PeerId& peer, std::string name, std::string error);

// "kind" first, then the variant's members; a progress activity writes its progress flat.
std::string activity_json(const SyncActivity& activity);
std::string peer_result_json(const PeerSyncResult& result);
// The same forms as members of a larger answer.
void write_activity_json(json::Writer& out, const SyncActivity& activity);
void write_peer_result_json(json::Writer& out, const PeerSyncResult& result);

}  // namespace tsl::sync
