#pragma once
// Base64 with the standard alphabet and "=" padding. The decoder is strict: padding is required,
// nothing outside the alphabet is skipped, and the unused bits of the last symbol must be zero, so
// every byte string has exactly one text that decodes to it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/secure.h"

namespace tsl {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The decoded bytes (they may be plaintext, so they wipe themselves), or one of "Invalid symbol
// {}, offset {}.", "Invalid input length: {}", "Invalid last symbol {}, offset {}.", "Invalid padding".
Result<SecureBytes> base64_decode(std::string_view text);

}  // namespace tsl
