#pragma once
// A secret of a fixed size (a derived key, a secret scalar) held by value: its bytes are
// overwritten with zeros when it is destroyed or moved from, and it is never copied implicitly.
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tsl {

template <std::size_t N>
class SecureArray {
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

  std::span<const std::uint8_t, N> view() const { return bytes_; }
  std::span<std::uint8_t, N> span() { return bytes_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t* data() { return bytes_.data(); }

 private:
  void wipe() { sodium_memzero(bytes_.data(), N); }

  std::array<std::uint8_t, N> bytes_{};
};

}  // namespace tsl
