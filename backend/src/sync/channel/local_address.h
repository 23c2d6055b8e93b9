#pragma once
// This machine's IPv4 address on the local network, as the pairing offer shows it.
#include <optional>
#include <string>

namespace tsl::sync {

// The local address of the route to a documentation address (192.0.2.1, the discard port),
// found by a UDP connect that sends nothing; none without a route, or when the route gives an
// unspecified or loopback address. Dotted text.
std::optional<std::string> local_ipv4_address();

}  // namespace tsl::sync
