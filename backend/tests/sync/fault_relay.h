#pragma once
// A TCP relay on loopback between the two ends of a sync connection that reads the frames' length
// prefixes, so that a test can break the connection at any chosen frame: cut it after N frames,
// stall it (forwarding nothing more while keeping it open), damage one byte of one frame's body,
// or put a header claiming an oversize length in place of one frame. It behaves as a network
// would: when one end goes away the other sees the connection close, and a cut closes both.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <functional>
#include <vector>

namespace tsl::sync::testing {

enum class Fault { None, Drop, Stall, FlipByte, Oversize };

// Which end a frame was on its way to.
enum class Toward { Responder, Initiator };

struct FaultPlan {
  Fault fault = Fault::None;
  // Drop and Stall: the frames that pass before; FlipByte and Oversize: the frame damaged,
  // counting from 1 over both directions.
  std::size_t frame = 0;
  // Called after each frame was handed on, with its number and direction.
  std::function<void(std::size_t, Toward)> passed;
};

// The announced length an oversize frame carries: one over the frame limit.
inline constexpr std::uint32_t kOversizeLength = 65536;

class FaultRelay {
 public:
  // `initiator` and `responder` are the relay's ends of the two connections.
  FaultRelay(asio::ip::tcp::socket initiator, asio::ip::tcp::socket responder, FaultPlan plan);

  // Relays until both ends have closed; answers the number of frames that reached it.
  asio::awaitable<std::size_t> run();

  // Every frame that reached the relay in order, with its direction, also those held back.
  const std::vector<Toward>& frames() const { return frames_; }

 private:
  asio::awaitable<void> pump(asio::ip::tcp::socket& from, asio::ip::tcp::socket& to, Toward toward);
  void cut();

  asio::ip::tcp::socket initiator_;
  asio::ip::tcp::socket responder_;
  FaultPlan plan_;
  std::vector<Toward> frames_;
  bool holding_ = false;  // nothing more is forwarded
};

}  // namespace tsl::sync::testing
