#pragma once
// Bytes as text: two lower-case hex digits per byte, high nibble first, nothing between bytes;
// and the value of one digit of either case when reading such text back.
#include <cstdint>
#include <span>
#include <string>

namespace tsl {

void append_hex(std::span<const std::uint8_t> bytes, std::string& out);
std::string hex_string(std::span<const std::uint8_t> bytes);
// 0 to 15 for a hex digit of either case, -1 for any other character.
int hex_digit_value(char c);

}  // namespace tsl
