/*
 * Checks how view_state_from_json turns JSON text into a ViewState and which texts it refuses. The
 * accepting tests compare the parsed members, and one also sends the state through
 * expect_round_trip with the same parser. The refusing test pairs each bad text with its exact
 * error.
 */
#include "notes/view_state.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/records.h"

namespace tsl::notes {
namespace {

using tsl::testing::bytes;
using tsl::testing::Case;
using tsl::testing::expect_errors;
using tsl::testing::expect_round_trip;
using tsl::testing::from_bytes;

TEST(ViewState, EmptyObjectTakesEveryDefault) {
  const auto state = view_state_from_json(" {} ");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(*state, ViewState{});
}

TEST(ViewState, ReadsEveryMemberAndKeepsTheLastOfARepeatedKey) {
  // Inside a map the later entry wins: `a` goes from true to false, `x` from an array to 2. The
  // unknown member `z` raises no error.
  const auto state = view_state_from_json(
      R"({"folds":{"a":true,"b":false,"a":false},"position":{"raw":3,"milkdown":1},)"
      R"("filters":{"x":[1,{"y":null}],"x":2},"filters_enabled":true,"folds_enabled":true,"z":[]})");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->folds, (std::map<std::string, bool>{{"a", false}, {"b", false}}));
  EXPECT_EQ(state->position, json::Value(json::Value::Object{{"milkdown", 1}, {"raw", 3}}));
  EXPECT_EQ(state->filters, (std::map<std::string, json::Value>{{"x", 2}}));
  EXPECT_TRUE(state->filters_enabled);
  EXPECT_TRUE(state->folds_enabled);
  expect_round_trip(*state, view_state_from_json);
  // A null position is no position.
  const auto null_position = view_state_from_json(R"({"position":null})");
  ASSERT_TRUE(null_position) << null_position.error();
  EXPECT_FALSE(null_position->position);
}

TEST(ViewState, RefusesBadInput) {
  // The column is where reading stopped: 19 is the closing quote of the second `folds`, 15 the
  // digit, 21 the last letter of null, 4 the second opening brace.
  constexpr Case kBad[] = {
      {R"({"folds":{},"folds":{}})", "duplicate field `folds` at line 1 column 19"},
      {R"({"folds":{"a":1}})", "invalid type: integer `1`, expected a boolean at line 1 column 15"},
      {R"({"folds_enabled":null})", "invalid type: null, expected a boolean at line 1 column 21"},
      {R"({} {})", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  expect_errors(kBad, view_state_from_json);
}

}  // namespace
}  // namespace tsl::notes
