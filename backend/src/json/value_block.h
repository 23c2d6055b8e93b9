#pragma once
// The storage of a value's array or object: one block of elements or members, filled in place
// and then taken whole by the value, which destroys and frees it.
#include <cstddef>
#include <new>
#include <utility>

namespace tsl::json::detail {

inline void free_block(void* block) { ::operator delete(block); }

template <class T>
class Block {
 public:
  Block() = default;
  explicit Block(std::size_t capacity) {
    if (capacity != 0) grow(capacity);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  Block& operator=(Block&&) = delete;
  ~Block() {
    truncate(0);
    free_block(data_);
  }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) grow(capacity_ == 0 ? 4 : 2 * capacity_);
    T* slot = ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }

  T* data() const { return data_; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) const { return data_[i]; }

  // Destroys the elements from `size` on.
  void truncate(std::size_t size) {
    while (size_ > size) data_[--size_].~T();
  }

  // The block with its elements, for the taker to destroy them and free it with `free_block`.
  T* release() {
    size_ = capacity_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  void grow(std::size_t capacity) {
    T* larger = static_cast<T*>(::operator new(capacity * sizeof(T)));
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(larger + i)) T(std::move(data_[i]));
      data_[i].~T();
    }
    free_block(data_);
    data_ = larger;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tsl::json::detail
