/*
 * Parses the spelling settings from JSON bytes and encodes them back. The lists become sorted
 * sets, a missing field leaves its set empty, and bad input is refused with its line and column.
 */
#include "spelling/records.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/records.h"

namespace tsl::spelling {
namespace {

using tsl::testing::bytes;
using tsl::testing::Case;
using tsl::testing::expect_errors;
using tsl::testing::expect_round_trip;
using tsl::testing::from_bytes;

TEST(SpellingSettings, ReadsSortedSetsWithoutRepeats) {
  const auto stored =
      spelling_settings_from_json(bytes(R"({"personal":["zeta","Alpha","zeta","beta"],"inactive":["de-DE"]})"));
  ASSERT_TRUE(stored) << stored.error();
  // Sets order by byte value, so the capital in "Alpha" comes first, and the repeated "zeta" is
  // kept once.
  EXPECT_EQ(stored->personal, (std::set<std::string>{"Alpha", "beta", "zeta"}));
  EXPECT_EQ(json::encode(*stored), R"({"inactive":["de-DE"],"personal":["Alpha","beta","zeta"]})");
  expect_round_trip(*stored, from_bytes(spelling_settings_from_json));
  const auto empty = spelling_settings_from_json(bytes("{}"));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, Stored{});
  // Columns count from 1: the second `personal` key ends at column 25, and the `1` stands at
  // column 14.
  constexpr Case kBad[] = {
      {R"({"personal":[],"personal":[]})", "duplicate field `personal` at line 1 column 25"},
      {R"({"personal":[1]})", "invalid type: integer `1`, expected a string at line 1 column 14"},
      {"7", "invalid type: integer `7`, expected struct Stored at line 1 column 1"},
  };
  expect_errors(kBad, from_bytes(spelling_settings_from_json));
}

}  // namespace
}  // namespace tsl::spelling
