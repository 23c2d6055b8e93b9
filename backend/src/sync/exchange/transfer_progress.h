#pragma once
// How far one exchange has come in its current phase: the exchange fills it once per page and
// hands it to whoever reports the run's activity.
#include <cstdint>
#include <functional>

namespace tsl::sync {

enum class TransferPhase : std::uint8_t { Notes = 0, Images = 1 };

struct TransferProgress {
  TransferPhase phase = TransferPhase::Notes;
  std::uint64_t received = 0;
  std::uint64_t to_receive = 0;
  std::uint64_t sent = 0;
  std::uint64_t to_send = 0;
  bool operator==(const TransferProgress&) const = default;
};

// Called on the task that runs the exchange.
using ProgressReporter = std::function<void(const TransferProgress&)>;

}  // namespace tsl::sync
