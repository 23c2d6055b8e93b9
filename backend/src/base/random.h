#pragma once
// Random bytes from the operating system's source, for ids, salts, nonces and keys.
#include <cstdint>
#include <span>

#include "base/result.h"

namespace tsl {

// Fills `out` from the operating system's random source, or names the source's failure.
Result<void> fill_random(std::span<std::uint8_t> out);

}  // namespace tsl
