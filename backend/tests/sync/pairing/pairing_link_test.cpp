/*
 * The tests fix the text form of a pairing link from both sides: one writes a link and reads it
 * back, and two tables list what the parser accepts and what it refuses. The tables also settle
 * which error is reported when several things are missing.
 */
#include "sync/pairing/pairing_link.h"

#include <string_view>

#include <gtest/gtest.h>

namespace tsl::sync {
namespace {

TEST(PairingLink, IsWrittenWithoutEscapingAndReadBack) {
  // The code is passed as text because its leading zeros count: as a number, 004217 would come
  // back as 4217.
  const std::string link = pairing_link("192.168.1.24", 51413, "004217");
  EXPECT_EQ(link, "tessaline://pair?a=192.168.1.24&p=51413&c=004217");
  auto parts = parse_pairing_link(link);
  ASSERT_TRUE(parts) << parts.error();
  EXPECT_EQ(parts->address, "192.168.1.24");
  EXPECT_EQ(parts->port, 51413);
  EXPECT_EQ(parts->code, "004217");
}

TEST(PairingLink, ReadsTheGoodForms) {
  struct Case {
    std::string_view text;
    std::string_view address;
    std::uint16_t port;
    std::string_view code;
  };
  // Surrounding white space is dropped, including the Unicode spaces. The last of several equal
  // names wins, and unknown names or a bare flag are passed over, so ab=9 doesn't replace a.
  // Values stay as written: h%20st isn't decoded, and a=1=2 is split at the first equals sign
  // only. The code isn't checked for digits here.
  const Case cases[] = {
      {" \t\u00a0tessaline://pair?a=10.0.0.2&p=1&c=000000\u2003\n", "10.0.0.2", 1, "000000"},
      {"tessaline://pair?a=10.0.0.2&p=051413&c=1", "10.0.0.2", 51413, "1"},
      {"tessaline://pair?a=10.0.0.2&p=0&c=1", "10.0.0.2", 0, "1"},
      {"tessaline://pair?a=10.0.0.1&a=10.0.0.2&p=9&p=65535&c=1&c=2", "10.0.0.2", 65535, "2"},
      {"tessaline://pair?c=42&x=1&flag&p=80&a=h%20st&ab=9", "h%20st", 80, "42"},
      {"tessaline://pair?a=1=2&p=80&c=x", "1=2", 80, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parts = parse_pairing_link(c.text);
    ASSERT_TRUE(parts) << parts.error();
    EXPECT_EQ(parts->address, c.address);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->code, c.code);
  }
}

TEST(PairingLink, RefusesInTheOrderAddressCodePort) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // The prefix is compared with case and needs its question mark. A link with p= and no code lacks
  // both, and the code is reported first. An empty port counts as absent, while a sign, a letter
  // or a value above 65535 makes it not a number.
  const Case cases[] = {
      {"tessaline://pair", "That is not a Tessaline pairing link"},
      {"tessaline://pair?", "The link has no address"},
      {"TESSALINE://PAIR?a=1&p=2&c=3", "That is not a Tessaline pairing link"},
      {"tessaline://pairs?a=1&p=2&c=3", "That is not a Tessaline pairing link"},
      {"https://pair?a=1&p=2&c=3", "That is not a Tessaline pairing link"},
      {"tessaline://pair?addr=1.2.3.4&p=2&c=3", "The link has no address"},
      {"tessaline://pair?a=&p=2&c=3", "The link has no address"},
      {"tessaline://pair?a=1.2.3.4&p=", "The link has no code"},
      {"tessaline://pair?a=1.2.3.4&c=3", "The link has no port"},
      {"tessaline://pair?a=1.2.3.4&p&c=3", "The link has no port"},
      {"tessaline://pair?a=1.2.3.4&p=&c=3", "The link has no port"},
      {"tessaline://pair?a=1.2.3.4&p=+80&c=3", "The link's port is not a number"},
      {"tessaline://pair?a=1.2.3.4&p=65536&c=3", "The link's port is not a number"},
      {"tessaline://pair?a=1.2.3.4&p=-5&c=3", "The link's port is not a number"},
      {"tessaline://pair?a=1.2.3.4&p=+&c=3", "The link's port is not a number"},
      {"tessaline://pair?a=1.2.3.4&p=8o&c=3", "The link's port is not a number"},
      {"tessaline://pair?a=1.2.3.4&p=99999999999999999999&c=3", "The link's port is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_pairing_link(c.text).error(), c.error);
  }
}

}  // namespace
}  // namespace tsl::sync
