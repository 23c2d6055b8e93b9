#pragma once
// The verdicts of a failed pairing step, as the user reads them. Expired, too many attempts and a
// mismatch are fixed texts; every other failure is "malformed" with its own text as the detail.
// Every failure of a step is one of these, so a step's Result carries the text alone.
#include <string_view>

#include "base/result.h"

namespace tsl::sync {

inline constexpr std::string_view kPairingExpired = "the pairing code has expired";
inline constexpr std::string_view kPairingTooManyAttempts = "too many attempts for this pairing code";
inline constexpr std::string_view kPairingMismatch = "the codes did not match";

// "malformed pairing message: {}" with the detail.
Failure pairing_malformed(std::string_view detail);
// One of the three fixed verdicts.
Failure pairing_failure(std::string_view verdict);

}  // namespace tsl::sync
