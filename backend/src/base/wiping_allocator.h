#pragma once
// An allocator that zeroes every block before handing it back: a container of values that may be
// plaintext leaves behind, each time it grows, the bytes its elements kept in place (a short
// string lives inside its string object, and a moved-from one keeps all but its first byte).
#include <cstddef>
#include <new>
#include <utility>

#include "base/secure.h"

namespace tsl {

template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
  // Placement as the standard allocator does it; given here so that no trait is asked of an
  // element type while it is still being declared (clang remembers that answer).
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  void deallocate(T* block, std::size_t count) noexcept {
    wipe_memory(block, count * sizeof(T));
    ::operator delete(block);
  }

  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace tsl
