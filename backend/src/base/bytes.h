#pragma once
// A view of bytes, and a text's bytes as the interfaces that seal, hash and write bytes take them.
#include <cstdint>
#include <span>
#include <string_view>

namespace tsl {

using ByteView = std::span<const std::uint8_t>;

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace tsl
