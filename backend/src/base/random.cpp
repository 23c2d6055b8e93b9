/*
 * Asks the system repeatedly until the span is full, as one call may deliver fewer bytes than
 * asked.
 */
#include "base/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace tsl {

Result<void> fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      // An interrupted call delivered nothing, so it is repeated.
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace tsl
