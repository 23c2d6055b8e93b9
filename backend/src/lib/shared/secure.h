#pragma once
// Buffers for plaintext, keys and passphrases: their whole storage is overwritten with zeros when
// they are destroyed, cleared or moved from, so an early return cannot leave a secret behind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsl {

class SecureBytes {
 public:
  SecureBytes() = default;
  explicit SecureBytes(std::size_t size);
  explicit SecureBytes(std::span<const std::uint8_t> bytes);
  SecureBytes(const SecureBytes&) = delete;
  SecureBytes& operator=(const SecureBytes&) = delete;
  SecureBytes(SecureBytes&& other) noexcept;
  SecureBytes& operator=(SecureBytes&& other) noexcept;
  ~SecureBytes();

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::span<const std::uint8_t> view() const { return bytes_; }
  std::span<std::uint8_t> span() { return bytes_; }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }
  // Shrinks to the first `size` bytes; the bytes cut off are wiped first.
  void truncate(std::size_t size);
  // Wipes everything and leaves an empty buffer.
  void clear();

 private:
  std::vector<std::uint8_t> bytes_;
};

// Overwrites the whole capacity of a text or byte vector with zeros and empties it.
void wipe(std::string& text);
void wipe(std::vector<std::uint8_t>& bytes);

}  // namespace tsl
