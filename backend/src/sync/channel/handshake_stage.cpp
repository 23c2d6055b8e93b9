// Admitting connections to the handshake stage and ending the oldest for room.
#include "sync/channel/handshake_stage.h"

#include <sys/socket.h>

#include <algorithm>

namespace tsl::sync {

HandshakeStage::Place::~Place() {
  if (stage_ == nullptr) return;
  std::erase_if(stage_->entries_, [&](const Entry& entry) { return entry.number == number_; });
  std::erase(stage_->ended_, number_);
}

bool HandshakeStage::Place::ended() const {
  return stage_ != nullptr && std::find(stage_->ended_.begin(), stage_->ended_.end(), number_) != stage_->ended_.end();
}

HandshakeStage::Place HandshakeStage::admit(asio::ip::tcp::socket& socket, const asio::ip::address& from,
                                            bool known) {
  known = known && known_.total > 0;
  const Room room = known ? known_ : anywhere_;
  auto tier = [&](const Entry& entry) { return entry.known == known; };
  auto same = [&](const Entry& entry) { return entry.known == known && entry.from == from; };
  if (static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), same)) >= room.per_address) {
    end(std::find_if(entries_.begin(), entries_.end(), same));
  } else if (static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), tier)) >= room.total) {
    end(std::find_if(entries_.begin(), entries_.end(), tier));
  }
  const std::uint64_t number = next_++;
  entries_.push_back(Entry{number, socket.native_handle(), from, known});
  return Place(*this, number);
}

void HandshakeStage::end_all() {
  while (!entries_.empty()) end(entries_.begin());
}

void HandshakeStage::end(std::list<Entry>::iterator entry) {
  // Shutting down leaves the descriptor open, so it names the same connection until its owner
  // closes it, which happens only after the place is given up.
  ::shutdown(entry->socket, SHUT_RDWR);
  ended_.push_back(entry->number);
  entries_.erase(entry);
}

}  // namespace tsl::sync
