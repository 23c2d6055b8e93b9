#pragma once
// The pairing link "tessaline://pair?a={address}&p={port}&c={code}" that carries the holder's
// address, pairing port and code to the joiner (typed, pasted or read from its QR code).
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::sync {

inline constexpr std::string_view kNotAPairingLink = "That is not a Tessaline pairing link";
inline constexpr std::string_view kLinkNoAddress = "The link has no address";
inline constexpr std::string_view kLinkNoCode = "The link has no code";
inline constexpr std::string_view kLinkNoPort = "The link has no port";
inline constexpr std::string_view kLinkBadPort = "The link's port is not a number";

// The three parts put in as they are, without escaping.
std::string pairing_link(std::string_view address, std::uint16_t port, std::string_view code);

struct PairingLinkParts {
  std::string address;
  std::string code;
  std::uint16_t port = 0;
};

// Reads a link (valid UTF-8) with white space around it: the last a, p and c win, values are
// taken without percent-decoding, and the checks run in the order address, code, port.
Result<PairingLinkParts> parse_pairing_link(std::string_view text);

}  // namespace tsl::sync
