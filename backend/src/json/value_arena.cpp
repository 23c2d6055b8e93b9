/*
 * Hands out bytes from chunks linked newest to oldest, so that one walk along the links frees them
 * all without visiting what they hold.
 */
#include "json/value_arena.h"

#include <new>

namespace tsl::json::detail {

namespace {

constexpr std::size_t kAlign = 8;

std::size_t aligned(std::size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

}  // namespace

void* Arena::allocate(std::size_t bytes) {
  bytes = aligned(bytes);
  if (static_cast<std::size_t>(end_ - free_) < bytes) {
    const std::size_t header = aligned(sizeof(Chunk));
    // A request larger than the planned chunk gets one that just fits it and the link; what was
    // left of the previous chunk stays unused.
    const std::size_t size = next_size_ > bytes + header ? next_size_ : bytes + header;
    auto* chunk = static_cast<unsigned char*>(::operator new(size));
    ::new (static_cast<void*>(chunk)) Chunk{newest_};
    newest_ = reinterpret_cast<Chunk*>(chunk);
    free_ = chunk + header;
    end_ = chunk + size;
    next_size_ *= 2;
  }
  void* at = free_;
  free_ += bytes;
  return at;
}

void Arena::free_chunks(void* newest) noexcept {
  auto* chunk = static_cast<Chunk*>(newest);
  while (chunk != nullptr) {
    // Read before the delete, as the link lives in the chunk itself.
    Chunk* older = chunk->older;
    ::operator delete(static_cast<void*>(chunk));
    chunk = older;
  }
}

}  // namespace tsl::json::detail
