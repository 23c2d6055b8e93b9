#pragma once
// The fixed waits of a sync connection, injectable so that tests need not wait them out.
#include <chrono>

namespace tsl::sync {

struct Deadlines {
  std::chrono::milliseconds connect{5000};     // until a dialled peer accepts
  std::chrono::milliseconds handshake{10000};  // for the whole handshake, on either side
  std::chrono::milliseconds read{30000};       // for each read of a frame, fresh every time
};

}  // namespace tsl::sync
