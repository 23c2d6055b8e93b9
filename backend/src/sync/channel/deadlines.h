#pragma once
// The fixed waits of a sync connection, injectable so that tests need not wait them out.
#include <chrono>

namespace tsl::sync {

struct Deadlines {
  std::chrono::milliseconds connect{5000};     // until a dialled peer accepts
  std::chrono::milliseconds handshake{10000};  // for the whole handshake, on either side
  std::chrono::milliseconds read{30000};       // for each read of a frame, fresh every time
  // For a whole message, all its pieces, and for a whole exchange: each bound grows by
  // kMillisecondsPerMebibyte for every MiB that moved (for the exchange: every MiB of the notes
  // and images asked for), so that only a peer slower than that runs into it.
  std::chrono::milliseconds message{60000};
  std::chrono::milliseconds exchange{120000};
};

// A bound's growth per MiB moved: a link slower than 256 KiB/s does not count as working.
inline constexpr std::chrono::milliseconds kMillisecondsPerMebibyte{4000};

}  // namespace tsl::sync
