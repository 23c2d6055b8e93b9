#pragma once
// Bytes as text: two lower-case hex digits per byte, high nibble first, nothing between bytes.
#include <cstdint>
#include <span>
#include <string>

namespace tsl {

void append_hex(std::span<const std::uint8_t> bytes, std::string& out);
std::string hex_string(std::span<const std::uint8_t> bytes);

}  // namespace tsl
