// The texts of the pairing verdicts.
#include "sync/pairing/pairing_errors.h"

#include <string>

namespace tsl::sync {

Failure pairing_malformed(std::string_view detail) {
  return fail("malformed pairing message: {}", detail);
}

Failure pairing_failure(std::string_view verdict) { return fail(std::string(verdict)); }

}  // namespace tsl::sync
