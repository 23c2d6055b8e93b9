#pragma once
// The connections a listening port holds before they have proved themselves: a small number in
// all and per remote address. A connection that finds no room ends the oldest one of its own
// address, or else the oldest of all, so that silent or slow connections cost a device that
// connects after them nothing: the oldest have had their time. Connections from an address a
// paired device was reached at have room of their own, which no connection from another address
// takes: a flood of connections from elsewhere, however fast, cannot end a paired device's
// handshake on a slow link before its round trips are done. Ending one shuts its socket down, so
// that its pending read ends as a closed connection on its own task. Used from one strand.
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
    bool known;
  };

 public:
  // The room in all and per address, for connections from anywhere and for those from known
  // addresses.
  struct Room {
    std::size_t total;
    std::size_t per_address;
  };
  HandshakeStage(Room anywhere, Room known = {0, 0}) : anywhere_(anywhere), known_(known) {}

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
  // `known`: the address is one a paired device was reached at (with no room of their own, such
  // connections share the room of the others).
  Place admit(asio::ip::tcp::socket& socket, const asio::ip::address& from, bool known = false);
  // Every connection still in the stage, as when the port closes.
  void end_all();
  std::size_t size() const { return entries_.size(); }

 private:
  void end(std::list<Entry>::iterator entry);

  Room anywhere_;
  Room known_;
  std::list<Entry> entries_;  // oldest first
  std::list<std::uint64_t> ended_;  // places whose connection was ended and that still exist
  std::uint64_t next_ = 0;
};

}  // namespace tsl::sync
