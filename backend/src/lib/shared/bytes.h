#pragma once
// A text's bytes, as the interfaces that seal, hash and write bytes take them.
#include <cstdint>
#include <span>
#include <string_view>

namespace tsl {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace tsl
