/*
 * These tests drive the rules of a pairing code without waiting or depending on chance: scripted
 * draws stand in for the random source, and instants are passed as plain numbers. They cover how a
 * draw becomes six digits, when a code expires, and how Hellos use up its attempts.
 */
#include "sync/pairing/pairing_code.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tsl::sync {
namespace {

// A source that hands out the given draws in order, then fails.
CodeDraw draws(std::vector<std::uint32_t> values) {
  // The closure keeps its own position, so a case that draws more often than its list allows gets
  // an error, not a read past the end.
  return [values, at = std::size_t{0}]() mutable -> Result<std::uint32_t> {
    if (at == values.size()) return fail("the source ran dry");
    return values[at++];
  };
}

TEST(PairingCode, DrawsBelowTheLimitAndDiscardsTheRest) {
  struct Case {
    std::vector<std::uint32_t> draws;
    std::string_view code;
  };
  // Draws from kCodeDrawLimit upwards are discarded, and the first one below it is taken modulo a
  // million and padded with zeros: 1'234'567 gives 234567 and 4217 gives 004217.
  const Case cases[] = {
      {{42}, "000042"},
      {{kCodeDrawLimit - 1}, "999999"},
      {{kCodeDrawLimit, 4217}, "004217"},
      {{std::numeric_limits<std::uint32_t>::max(), kCodeDrawLimit, 1'000'000}, "000000"},
      {{1'234'567}, "234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto code = draw_pairing_code(draws(c.draws));
    ASSERT_TRUE(code) << code.error();
    EXPECT_EQ(*code, c.code);
  }
  EXPECT_EQ(draw_pairing_code(draws({kCodeDrawLimit})).error(),
            "failed to generate pairing code: the source ran dry");
}

TEST(PairingCode, DrawsSixDigitsFromTheSystemSource) {
  auto code = draw_pairing_code();
  ASSERT_TRUE(code) << code.error();
  ASSERT_EQ(code->size(), 6u);
  for (char c : *code) EXPECT_TRUE(c >= '0' && c <= '9') << *code;
}

TEST(PairingCode, LivesOneHundredAndEightySecondsHeldAtTheLargestInstant) {
  EXPECT_EQ(code_limits_from(5).expires_at, 180'000'000'005u);
  EXPECT_EQ(code_limits_from(5).attempts_left, 3);
  constexpr std::uint64_t kLatest = std::numeric_limits<std::uint64_t>::max();
  // Here the sum is exactly the largest value; one nanosecond later it would wrap round to 0, and
  // the code would count as long expired.
  EXPECT_EQ(code_limits_from(kLatest - kCodeLifetimeNanos).expires_at, kLatest);
  EXPECT_EQ(code_limits_from(kLatest - kCodeLifetimeNanos + 1).expires_at, kLatest);
}

TEST(PairingCode, TestsTheExpiryBeforeTheAttemptsAndSpendsOneAttemptPerHello) {
  CodeLimits limits{1000, 1};
  // The expiry instant itself is already too late: 1000 is refused and costs no attempt, while 999
  // is taken in.
  EXPECT_EQ(take_in_hello(limits, 1000).error(), "the pairing code has expired");
  EXPECT_EQ(limits.attempts_left, 1);
  ASSERT_TRUE(take_in_hello(limits, 999));
  EXPECT_EQ(limits.attempts_left, 0);
  EXPECT_EQ(take_in_hello(limits, 999).error(), "too many attempts for this pairing code");
  EXPECT_EQ(limits.attempts_left, 0);
  // With neither time nor attempts left, the expiry is what shows.
  EXPECT_EQ(take_in_hello(limits, 1000).error(), "the pairing code has expired");
}

}  // namespace
}  // namespace tsl::sync
