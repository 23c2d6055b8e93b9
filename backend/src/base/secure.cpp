/*
 * Holders for secret bytes and texts that overwrite their memory before giving it up. Destructors,
 * assignments and growth all pass through the wipe helpers, which cover the whole capacity and not
 * just the current length.
 */
#include "base/secure.h"

#include <sodium.h>

#include <algorithm>
#include <utility>

namespace tsl {

namespace {
void wipe_capacity(std::vector<std::uint8_t>& bytes) {
  // Growing to the capacity never reallocates, so every byte ever written is reached.
  bytes.resize(bytes.capacity());
  // sodium_memzero is used because a compiler may drop a plain memset on memory that is not read
  // again.
  if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
  bytes.clear();
}
}  // namespace

SecureBytes::SecureBytes(std::size_t size) : bytes_(size) {}
SecureBytes::SecureBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
SecureBytes::SecureBytes(SecureBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {
  other.bytes_.clear();
}
SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
  if (this != &other) {
    wipe_capacity(bytes_);
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}
SecureBytes::~SecureBytes() { wipe_capacity(bytes_); }

void SecureBytes::append(std::span<const std::uint8_t> bytes) {
  // Growth is done by hand: a vector growing by itself would free the old buffer with the secret
  // still in it. With 32 bytes full, adding 8 reserves max(40, 64) = 64.
  if (bytes_.size() + bytes.size() > bytes_.capacity()) {
    std::vector<std::uint8_t> larger;
    larger.reserve(std::max(bytes_.size() + bytes.size(), 2 * bytes_.capacity()));
    larger.insert(larger.end(), bytes_.begin(), bytes_.end());
    wipe_capacity(bytes_);
    bytes_ = std::move(larger);
  }
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void SecureBytes::truncate(std::size_t size) {
  if (size >= bytes_.size()) return;
  // Shrinking a vector leaves the cut bytes in its buffer, so they are zeroed first.
  sodium_memzero(bytes_.data() + size, bytes_.size() - size);
  bytes_.resize(size);
}

void SecureBytes::clear() { wipe_capacity(bytes_); }

SecureString& SecureString::operator=(const SecureString& other) {
  if (this != &other) {
    // Wiped before the assignment, which may release the old buffer.
    wipe(text_);
    text_ = other.text_;
  }
  return *this;
}

SecureString SecureString::take(std::string&& text) noexcept {
  SecureString taken;
  taken.text_ = std::move(text);
  // A short text sits inside the string object and is copied by a move, so the source may still
  // hold it.
  wipe(text);
  return taken;
}

// Copies and then wipes the source, so no characters stay behind in it, whatever the text's
// length.
SecureString::SecureString(SecureString&& other) noexcept : text_(other.text_) { wipe(other.text_); }

SecureString& SecureString::operator=(SecureString&& other) noexcept {
  if (this != &other) {
    wipe(text_);
    text_ = other.text_;
    wipe(other.text_);
  }
  return *this;
}

SecureString::~SecureString() { wipe(text_); }

void wipe(std::string& text) {
  text.resize(text.capacity());
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

void wipe(std::vector<std::uint8_t>& bytes) { wipe_capacity(bytes); }

void wipe_memory(void* data, std::size_t size) noexcept {
  if (size != 0) sodium_memzero(data, size);
}

}  // namespace tsl
