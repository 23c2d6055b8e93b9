#include "sync/channel/local_address.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace tsl::sync {
namespace {

// Which address the machine has depends on its network; a route-less sandbox has none at all.
TEST(LocalAddress, IsADottedAddressThatOtherMachinesCouldReach) {
  const auto address = local_ipv4_address();
  if (!address) GTEST_SKIP() << "this machine has no route to the local network";
  in_addr parsed{};
  ASSERT_EQ(inet_pton(AF_INET, address->c_str(), &parsed), 1) << *address;
  EXPECT_NE(ntohl(parsed.s_addr) >> 24, 127u) << *address;
  EXPECT_NE(parsed.s_addr, 0u) << *address;
}

}  // namespace
}  // namespace tsl::sync
