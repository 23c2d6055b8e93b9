#include "base/base64.h"

#include <array>
#include <cstddef>

namespace tsl {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kNotASymbol = 0xff;

constexpr std::array<std::uint8_t, 256> make_symbol_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotASymbol);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}

constexpr std::array<std::uint8_t, 256> kSymbolValues = make_symbol_values();

std::uint8_t symbol_value(char c) { return kSymbolValues[static_cast<unsigned char>(c)]; }

// The byte is named by its decimal value, the offset counts bytes of the text.
Failure invalid_symbol(char c, std::size_t offset) {
  return fail("Invalid symbol {}, offset {}.", static_cast<unsigned>(static_cast<unsigned char>(c)), offset);
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  auto put = [&out](std::uint32_t group, std::size_t symbols) {
    for (std::size_t i = 0; i < symbols; ++i) out.push_back(kAlphabet[group >> (18 - 6 * i) & 0x3f]);
    out.append(4 - symbols, kPad);
  };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    put(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2], 4);
  }
  if (bytes.size() - i == 1) put(std::uint32_t{bytes[i]} << 16, 2);
  if (bytes.size() - i == 2) put(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8, 3);
  return out;
}

Result<SecureBytes> base64_decode(std::string_view text) {
  const std::size_t size = text.size();
  const std::size_t rest = size % 4;
  // A stray last character (a line break, a blank) is named rather than the length it spoils.
  if (rest == 1) {
    char last = text[size - 1];
    if (last != kPad && symbol_value(last) == kNotASymbol) return invalid_symbol(last, size - 1);
  }

  // Every quad but the last holds four symbols; the last one, whole or not, may end in padding.
  std::size_t body = size - rest;
  if (rest == 0 && body >= 4) body -= 4;
  SecureBytes out(body / 4 * 3 + 3);
  std::uint8_t* next = out.data();
  for (std::size_t i = 0; i < body; i += 4) {
    std::uint32_t group = 0;
    for (std::size_t j = i; j < i + 4; ++j) {
      std::uint8_t value = symbol_value(text[j]);
      if (value == kNotASymbol) return invalid_symbol(text[j], j);
      group = group << 6 | value;
    }
    *next++ = static_cast<std::uint8_t>(group >> 16);
    *next++ = static_cast<std::uint8_t>(group >> 8);
    *next++ = static_cast<std::uint8_t>(group);
  }

  std::uint32_t group = 0;
  std::size_t symbols = 0;
  std::size_t pads = 0;
  std::size_t first_pad = 0;
  char last_symbol = 0;
  for (std::size_t i = body; i < size; ++i) {
    char c = text[i];
    if (c == kPad) {
      // Padding may only follow the second or third symbol of a quad.
      if (i - body < 2) return invalid_symbol(c, i);
      if (pads++ == 0) first_pad = i;
      continue;
    }
    // A symbol after padding: the padding is what is out of place.
    if (pads > 0) return invalid_symbol(kPad, first_pad);
    std::uint8_t value = symbol_value(c);
    if (value == kNotASymbol) return invalid_symbol(c, i);
    group |= std::uint32_t{value} << (18 - 6 * symbols);
    ++symbols;
    last_symbol = c;
  }
  if (size != 0 && symbols < 2) return fail("Invalid input length: {}", body + symbols);
  if ((symbols + pads) % 4 != 0) return fail("Invalid padding");

  // The bits of the last symbol that no byte takes must be zero, or two texts would give one value.
  std::size_t tail_bytes = symbols * 6 / 8;
  std::uint32_t unused_bits = (std::uint32_t{1} << (24 - 8 * tail_bytes)) - 1;
  if ((group & unused_bits) != 0) {
    return fail("Invalid last symbol {}, offset {}.", static_cast<unsigned>(static_cast<unsigned char>(last_symbol)),
                body + symbols - 1);
  }
  for (std::size_t i = 0; i < tail_bytes; ++i) *next++ = static_cast<std::uint8_t>(group >> (16 - 8 * i));
  out.truncate(static_cast<std::size_t>(next - out.data()));
  return out;
}

}  // namespace tsl
