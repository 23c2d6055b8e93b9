/*
 * Compares hex_string and append_hex with known texts, among them one built by fmt for the 256
 * byte values.
 */
#include "base/hex.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tsl {
namespace {

struct HexCase {
  std::vector<std::uint8_t> bytes;
  std::string hex;
};

TEST(Hex, WritesTwoLowerCaseDigitsPerByteHighNibbleFirst) {
  const HexCase cases[] = {
      {{}, ""},
      {{0, 15, 255}, "000fff"},
      {{0x12, 0xab, 0xf0, 0x0a}, "12abf00a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(hex_string(c.bytes), c.hex);
  }
}

TEST(Hex, EveryByteValueGivesItsTwoDigits) {
  std::vector<std::uint8_t> all(256);
  std::string expected;
  for (int b = 0; b < 256; ++b) {
    all[b] = static_cast<std::uint8_t>(b);
    expected += fmt::format("{:02x}", b);
  }
  EXPECT_EQ(hex_string(all), expected);
}

TEST(Hex, AppendKeepsWhatTheTextHeld) {
  std::array<std::uint8_t, 16> id{};
  id[0] = 0xa0;
  // Only the outermost digits are set, so swapped nibbles alone or reversed bytes alone would move
  // them inward.
  id[15] = 0x0a;
  std::string out = "id=";
  append_hex(id, out);
  EXPECT_EQ(out, "id=a000000000000000000000000000000a");
  // Empty input appends nothing: the 3 characters of the prefix and the 32 digits remain.
  append_hex({}, out);
  EXPECT_EQ(out.size(), 3u + 32u);
}

}  // namespace
}  // namespace tsl
