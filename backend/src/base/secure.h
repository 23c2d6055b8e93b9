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
  // Adds the bytes at the end. Storage grows by doubling, and storage it outgrows is wiped before
  // it is released.
  void append(std::span<const std::uint8_t> bytes);
  // Shrinks to the first `size` bytes; the bytes cut off are wiped first.
  void truncate(std::size_t size);
  // Wipes everything and leaves an empty buffer.
  void clear();

 private:
  std::vector<std::uint8_t> bytes_;
};

// A secret text (a passphrase, a secret value): wiped over its whole capacity when it is
// destroyed, replaced or moved from.
class SecureString {
 public:
  SecureString() = default;
  explicit SecureString(std::string_view text) : text_(text) {}
  SecureString(const SecureString& other) : text_(other.text_) {}
  SecureString& operator=(const SecureString& other);
  SecureString(SecureString&& other) noexcept;
  SecureString& operator=(SecureString&& other) noexcept;
  ~SecureString();

  // Takes the text over and zeroes what the moved-from string still holds.
  static SecureString take(std::string&& text) noexcept;

  std::string_view view() const { return text_; }
  bool operator==(const SecureString& other) const { return text_ == other.text_; }

 private:
  std::string text_;
};

// Overwrites the whole capacity of a text or byte vector with zeros and empties it.
void wipe(std::string& text);
// Zeroes raw storage in a way the compiler keeps, for storage about to be freed.
void wipe_memory(void* data, std::size_t size) noexcept;
void wipe(std::vector<std::uint8_t>& bytes);

}  // namespace tsl
