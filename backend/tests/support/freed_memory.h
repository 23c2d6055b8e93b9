#pragma once
// A watch over the heap for tests of plaintext clean-up: while one is alive, every block the
// program frees through operator delete is searched for a marker first. Link
// support/freed_memory.cpp into the test program that uses it.
#include <string>
#include <string_view>

namespace tsl::testing {

class FreedMemoryWatch {
 public:
  explicit FreedMemoryWatch(std::string_view marker);
  FreedMemoryWatch(const FreedMemoryWatch&) = delete;
  FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;
  ~FreedMemoryWatch();

  // Whether a block freed since the watch began still held the marker.
  bool seen() const;
};

}  // namespace tsl::testing
