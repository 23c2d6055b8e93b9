// The replaced global operators new and delete behind FreedMemoryWatch. Allocation goes to malloc
// and free on both sides, so the sanitizers still see every block.
#include "support/freed_memory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Atomic because any thread may free a block. The marker and its size are plain, so the
// constructor writes them before it sets this flag.
std::atomic<bool> watching{false};
std::atomic<bool> found{false};
char marker[256];
std::size_t marker_size = 0;

// Searches the usable size, which can exceed the size asked for, so slack bytes count too. A hit
// stays recorded until the next watch begins.
void check_block(void* block) {
  if (block == nullptr || !watching.load()) return;
  const std::size_t size = malloc_usable_size(block);
  if (size < marker_size) return;
  if (memmem(block, size, marker, marker_size) != nullptr) found = true;
}

void* allocate(std::size_t size) {
  // malloc(0) may return null, which would pass for exhausted memory here, so a zero size asks for
  // one byte.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void release(void* block) noexcept {
  // The search comes first, since a block may not be read after free.
  check_block(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

namespace tsl::testing {

FreedMemoryWatch::FreedMemoryWatch(std::string_view text) {
  // A longer text is cut to the buffer: of 300 bytes, the first 256 are searched for.
  marker_size = text.size() < sizeof marker ? text.size() : sizeof marker;
  std::memcpy(marker, text.data(), marker_size);
  found = false;
  watching = true;
}

FreedMemoryWatch::~FreedMemoryWatch() { watching = false; }

bool FreedMemoryWatch::seen() const { return found.load(); }

}  // namespace tsl::testing
