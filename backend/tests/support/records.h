#pragma once
// What the record tests share: a text's bytes, tables of inputs with the error text each must
// give, and the round trip through the generic writer and a record's own reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/record.h"

namespace tsl::testing {

inline std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Case {
  std::string_view input;
  std::string_view error;
};

template <class Parse>
inline void expect_errors(std::span<const Case> cases, Parse parse) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto result = parse(c.input);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

// The readers from bytes, taking text as the tables give it.
template <class R>
auto from_bytes(Result<R> (*parse)(std::span<const std::uint8_t>)) {
  return [parse](std::string_view text) { return parse(bytes(text)); };
}

// Written by the generic writer and read back by the record's own reader.
template <class R, class Parse>
inline void expect_round_trip(const R& record, Parse parse) {
  const std::string text = json::encode(record);
  SCOPED_TRACE(text);
  const auto back = parse(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, record);
}

}  // namespace tsl::testing
