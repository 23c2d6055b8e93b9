// The code draw by rejection and the code's expiry and attempt count.
#include "sync/pairing/pairing_code.h"

#include <array>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "base/random.h"
#include "sync/pairing/pairing_errors.h"

namespace tsl::sync {

Result<std::string> draw_pairing_code(const CodeDraw& draw) {
  for (;;) {
    auto r = draw();
    if (!r) return fail("failed to generate pairing code: {}", r.error());
    // A draw of 1000042 gives "000042". Without the limit, the draws from 4294000000 to 4294967295
    // would make the codes 000000 to 967295 slightly likelier than the rest.
    if (*r < kCodeDrawLimit) return fmt::format("{:06}", *r % 1'000'000);
  }
}

Result<std::string> draw_pairing_code() {
  return draw_pairing_code([]() -> Result<std::uint32_t> {
    std::array<std::uint8_t, 4> bytes{};
    if (auto drawn = fill_random(bytes); !drawn) return drawn.failure();
    std::uint32_t value = 0;
    // The host's byte order does not matter, since the bytes are random.
    std::memcpy(&value, bytes.data(), bytes.size());
    return value;
  });
}

CodeLimits code_limits_from(std::uint64_t now) {
  constexpr std::uint64_t kLatest = std::numeric_limits<std::uint64_t>::max();
  // Compares by subtracting from the maximum, because `now` plus the lifetime could wrap round to
  // an early expiry.
  return {now > kLatest - kCodeLifetimeNanos ? kLatest : now + kCodeLifetimeNanos, kCodeAttempts};
}

Result<void> take_in_hello(CodeLimits& limits, std::uint64_t now) {
  if (now >= limits.expires_at) return pairing_failure(kPairingExpired);
  // Tested before the decrement, which would otherwise wrap from 0 to 255.
  if (limits.attempts_left == 0) return pairing_failure(kPairingTooManyAttempts);
  --limits.attempts_left;
  return {};
}

}  // namespace tsl::sync
