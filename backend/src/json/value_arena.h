#pragma once
// The chunks a value read from JSON keeps its blocks and long texts in: each allocation takes the
// next bytes of the newest chunk, and the chunks are freed together when the outermost value goes.
#include <cstddef>
#include <utility>

namespace tsl::json::detail {

class Arena {
 public:
  // `first` bytes for the first chunk; each later chunk doubles the last.
  explicit Arena(std::size_t first) : next_size_(first) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { free_chunks(newest_); }

  // `bytes` at an address aligned to 8.
  void* allocate(std::size_t bytes);
  // The chunks, now the caller's to free with `free_chunks`.
  void* release() {
    free_ = end_ = nullptr;
    return std::exchange(newest_, nullptr);
  }
  static void free_chunks(void* newest) noexcept;

 private:
  struct Chunk {
    Chunk* older;
  };

  Chunk* newest_ = nullptr;
  unsigned char* free_ = nullptr;
  unsigned char* end_ = nullptr;
  std::size_t next_size_;
};

}  // namespace tsl::json::detail
