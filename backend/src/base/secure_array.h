#pragma once
// A secret of a fixed size (a derived key, a secret scalar) held by value: its bytes are
// overwritten with zeros when it is destroyed or moved from, and it is never copied implicitly.
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

namespace tsl {

template <std::size_t N>
class SecureArray {
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);

 public:
  SecureArray() = default;
  explicit SecureArray(std::span<const std::uint8_t, N> bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  }
  SecureArray(const SecureArray&) = delete;
  SecureArray& operator=(const SecureArray&) = delete;
  SecureArray(SecureArray&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
  SecureArray& operator=(SecureArray&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      other.wipe();
    }
    return *this;
  }
  ~SecureArray() { wipe(); }

  // The storage as a C library's state record (an HMAC state), zeroed with the array: the one
  // way a secret-bearing state is wiped, as for any other secret bytes.
  template <class State>
    requires(std::is_trivially_copyable_v<State> && sizeof(State) <= N && alignof(State) <= kAlignment)
  State* as() {
    return std::launder(reinterpret_cast<State*>(bytes_.data()));
  }

  std::span<const std::uint8_t, N> view() const { return bytes_; }
  std::span<std::uint8_t, N> span() { return bytes_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t* data() { return bytes_.data(); }

 private:
  void wipe() { sodium_memzero(bytes_.data(), N); }

  alignas(kAlignment) std::array<std::uint8_t, N> bytes_{};
};

}  // namespace tsl
