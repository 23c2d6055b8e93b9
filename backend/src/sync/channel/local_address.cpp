// The UDP connect trick: the system picks the source address of the route without a packet.
#include "sync/channel/local_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/fd.h"

namespace tsl::sync {

// A datagram socket is bound to the unspecified address, connected to a fixed target, then asked
// which local address it ended up with. Connecting is what makes the system choose a route, so
// getsockname must come after it. A failed call gives none.
std::optional<std::string> local_ipv4_address() {
  UniqueFd socket_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (socket_fd.get() < 0) return std::nullopt;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(socket_fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    return std::nullopt;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(9);
  if (inet_pton(AF_INET, "192.0.2.1", &target.sin_addr) != 1 ||
      ::connect(socket_fd.get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    return std::nullopt;
  }
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket_fd.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return std::nullopt;
  }
  const std::uint32_t host = ntohl(local.sin_addr.s_addr);
  if (host == INADDR_ANY || (host >> 24) == 127) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace tsl::sync
