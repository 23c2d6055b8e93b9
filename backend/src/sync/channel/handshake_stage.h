#pragma once
// The connections a listening port holds before they have proved themselves: a small number in
// all and per remote address. A connection that finds no room ends the oldest one of its own
// address, or else the oldest of all, so that silent or slow connections cost a device that
// connects after them nothing: the oldest have had their time. Ending one shuts its socket down,
// so that its pending read ends as a closed connection on its own task. Used from one strand.
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>

namespace tsl::sync {

class HandshakeStage {
  struct Entry {
    std::uint64_t number;
    asio::ip::tcp::socket::native_handle_type socket;
    asio::ip::address from;
  };

 public:
  HandshakeStage(std::size_t total, std::size_t per_address) : total_(total), per_address_(per_address) {}

  // A connection's place, given up when it goes; whether it was ended to make room.
  class Place {
   public:
    Place(HandshakeStage& stage, std::uint64_t number) : stage_(&stage), number_(number) {}
    Place(Place&& other) noexcept : stage_(other.stage_), number_(other.number_) { other.stage_ = nullptr; }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    Place& operator=(Place&&) = delete;
    ~Place();
    bool ended() const;

   private:
    HandshakeStage* stage_;
    std::uint64_t number_;
  };

  // The socket must outlive the place, or close with nothing else run on the strand before the
  // place goes: its descriptor may be reused once closed.
  Place admit(asio::ip::tcp::socket& socket, const asio::ip::address& from);
  // Every connection still in the stage, as when the port closes.
  void end_all();
  std::size_t size() const { return entries_.size(); }

 private:
  void end(std::list<Entry>::iterator entry);

  std::size_t total_;
  std::size_t per_address_;
  std::list<Entry> entries_;  // oldest first
  std::list<std::uint64_t> ended_;  // places whose connection was ended and that still exist
  std::uint64_t next_ = 0;
};

}  // namespace tsl::sync
