#pragma once
// The six-digit pairing code: its uniform draw and the limits it lives under (180 seconds on the
// wall clock, three Hello messages).
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"

namespace tsl::sync {

inline constexpr std::uint64_t kCodeLifetimeNanos = 180'000'000'000;
inline constexpr std::uint8_t kCodeAttempts = 3;
// 4294 × 1000000: the largest multiple of a million below 2^32, so every code is equally likely.
inline constexpr std::uint32_t kCodeDrawLimit = 4'294'000'000;

// One 32-bit draw of the random source, or the source's error text.
using CodeDraw = std::function<Result<std::uint32_t>()>;

// Draws until a value is below the limit and writes it mod 1000000 as six digits;
// "failed to generate pairing code: {}" when a draw fails.
Result<std::string> draw_pairing_code(const CodeDraw& draw);
// The same from the operating system's random source.
Result<std::string> draw_pairing_code();

// When the code stops being taken in and how many Hello messages it still takes.
struct CodeLimits {
  std::uint64_t expires_at = 0;  // nanoseconds since the epoch; held at 2^64 − 1
  std::uint8_t attempts_left = kCodeAttempts;
};
CodeLimits code_limits_from(std::uint64_t now);

// Takes one Hello in at `now`: "the pairing code has expired" from `expires_at` on (nothing
// spent), "too many attempts for this pairing code" with none left; otherwise spends one attempt
// before the Hello is even read.
Result<void> take_in_hello(CodeLimits& limits, std::uint64_t now);

}  // namespace tsl::sync
