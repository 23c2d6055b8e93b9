/*
 * Checks the id, kind and time helpers, largely through tables of input and expected result that
 * set refused input beside accepted input. Ids go from hex text to bytes and back, and a refused
 * id must give its exact error message. Time goes from a count of seconds through format_utc to a
 * text, which is_time_text must accept and which must sort as the counts do. Separate tests cover
 * the current clock and normalize_timestamp, which cuts a timestamp to its first 19 characters.
 */
#include "base/clock.h"
#include "base/ids.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tsl {
namespace {

TEST(ItemId, ParsesEitherCaseAndRendersLowerCase) {
  auto id = parse_item_id("0123456789ABCDEF0123456789abcdef");
  ASSERT_TRUE(id.has_value()) << id.error();
  const std::uint8_t expected[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                     0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  EXPECT_TRUE(std::equal(id->bytes.begin(), id->bytes.end(), expected));
  EXPECT_EQ(item_id_hex(*id), "0123456789abcdef0123456789abcdef");
}

struct BadId {
  std::string text;
  std::string error;
};

TEST(ItemId, RefusesTextOfAnotherByteLength) {
  const BadId cases[] = {
      {"", "item id must be 32 hex characters, got 0"},
      {std::string(31, 'a'), "item id must be 32 hex characters, got 31"},
      {std::string(33, 'a'), "item id must be 32 hex characters, got 33"},
      // Counted in UTF-8 bytes: 31 characters, 32 bytes would pass the length test; 32 give 33.
      {std::string(31, 'a') + "\xc3\xa9", "item id must be 32 hex characters, got 33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto id = parse_item_id(c.text);
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error(), c.error);
  }
}

TEST(ItemId, RefusesAnyNonHexCharacterWithTheTextAsReceived) {
  // These texts are 32 bytes long, the second as 16 two-byte characters, so they pass the length
  // test and only the digit test can refuse them.
  std::vector<std::string> texts = {
      std::string(30, '0') + "\xc3\xa9",  // 32 bytes, one multi-byte character
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
      std::string(31, '0') + "g",
      std::string(15, '0') + " " + std::string(16, '0'),
      "0x" + std::string(30, '0'),
  };
  // A sign at the start of any pair, where a number parser would take it.
  for (std::size_t pair = 0; pair < 16; ++pair) {
    // A pair such as +f or -f would read as 15 or -15 to a number parser. 16 pairs with two signs
    // add 32 texts.
    for (char sign : {'+', '-'}) {
      std::string text(32, 'f');
      text[2 * pair] = sign;
      texts.push_back(text);
    }
  }
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    auto id = parse_item_id(text);
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error(), "item id is not valid hex: " + text);
  }
}

TEST(ItemId, NewIdsAreRandomAndRoundTripThroughHex) {
  std::set<ItemId> seen;
  for (int i = 0; i < 64; ++i) {
    auto id = new_item_id();
    ASSERT_TRUE(id.has_value()) << id.error();
    auto back = parse_item_id(item_id_hex(*id));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, *id);
    seen.insert(*id);
  }
  // The set drops repeats, so 64 entries mean that no two ids were alike.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(ItemKind, StoredIntegersNamesAndLogForms) {
  struct Case {
    std::int64_t value;
    ItemKind kind;
    std::string_view name;
    std::string_view log_form;
  };
  // The numbers are checked in both directions, so giving a kind another number fails here even if
  // the conversion is changed to match.
  const Case cases[] = {
      {1, ItemKind::Note, "note", "Note"},         {2, ItemKind::Snapshot, "snapshot", "Snapshot"},
      {3, ItemKind::Blob, "blob", "Blob"},         {4, ItemKind::Tag, "tag", "Tag"},
      {5, ItemKind::Template, "template", "Template"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(item_kind_from_int(c.value), c.kind);
    EXPECT_EQ(static_cast<std::int64_t>(c.kind), c.value);
    EXPECT_EQ(item_kind_name(c.kind), c.name);
    EXPECT_EQ(item_kind_log_form(c.kind), c.log_form);
  }
  // 0 and 6 are the nearest integers on either side of the known kinds.
  for (std::int64_t value : {std::int64_t{0}, std::int64_t{6}, std::int64_t{-1}}) {
    EXPECT_EQ(item_kind_from_int(value), std::nullopt) << value;
  }
}

TEST(FormatUtc, GivesTheCivilTimeOfACount) {
  struct Case {
    std::int64_t seconds;
    std::string_view text;
  };
  // Years are padded to four digits and grow a fifth from 253402300800 on. 951782400 is the first
  // second of a leap day, so one second less must fall on February 28.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {951782400 - 1, "2000-02-28T23:59:59Z"},
      {1709164800, "2024-02-29T00:00:00Z"},
      {-2203891200, "1900-03-01T00:00:00Z"},  // 1900 is no leap year
      {-62167219200, "0000-01-01T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
      // The extremes of the count stay well-defined.
      {std::numeric_limits<std::int64_t>::max(), "292277026596-12-04T15:30:07Z"},
      {std::numeric_limits<std::int64_t>::min(), "-292277022657-01-27T08:29:52Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(format_utc(c.seconds), c.text);
  }
}

TEST(FormatUtc, TextsSortInTimeOrderForYearsZeroToNineThousandNineHundredNinetyNine) {
  // A step that is no multiple of a day, a month or a year reaches every field's range.
  const std::int64_t first = -62167219200;
  // The last second of year 9999. One more would give a text starting with 10000, which sorts
  // before 9999 because 1 is below 9.
  const std::int64_t last = 253402300799;
  // 97 days, 1 hour, 2 minutes and 7 seconds, so a step moves the time of day too; about 37,600
  // steps cover the range.
  const std::int64_t step = 86400 * 97 + 3727;
  std::string previous = format_utc(first);
  for (std::int64_t s = first + step; s <= last; s += step) {
    std::string text = format_utc(s);
    ASSERT_LT(previous, text) << s;
    previous = std::move(text);
  }
  // The loop stops 1,077,300 seconds short of last, so the final second still needs its own
  // comparison.
  EXPECT_LT(previous, format_utc(last));
}

TEST(IsTimeText, TakesWhatTheRecordsHoldAndNothingElse) {
  struct Case {
    std::string_view text;
    bool time;
  };
  // Fields are checked one at a time: the day may be 01 to 31 whatever the month, so February 31
  // passes, while month 13, hour 24 and second 60 do not.
  constexpr Case kCases[] = {
      {"2024-02-29T23:59:59Z", true},  {"0000-01-01T00:00:00Z", true},   {"10000-01-01T00:00:00Z", true},
      {"-0044-03-15T12:00:00Z", true}, {"2023-02-31T00:00:00Z", true},   // as an imported date may read
      {"9999-99-99", false},           {"not a date", false},            {"2024-00-10T00:00:00Z", false},
      {"2024-13-10T00:00:00Z", false}, {"2024-01-32T00:00:00Z", false},  {"2024-01-00T00:00:00Z", false},
      {"2024-01-10T24:00:00Z", false}, {"2024-01-10T23:60:00Z", false},  {"2024-01-10T23:59:60Z", false},
      {"2024-01-10 10:00:00Z", false}, {"2024-01-10T10:00:00", false},   {"2024-01-10T10:00:00Z ", false},
      {"024-01-10T10:00:00Z", false},  {"--2024-01-10T10:00:00Z", false}, {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_time_text(c.text), c.time);
  }
  // Ties the checker to the writer: what format_utc gives for year 0 and for a five-digit year
  // must be accepted.
  for (std::int64_t seconds : {std::int64_t{-62167219200}, std::int64_t{0}, std::int64_t{253402300800}}) {
    EXPECT_TRUE(is_time_text(format_utc(seconds))) << format_utc(seconds);
  }
}

TEST(NowUtc, HasTheUtcTextShapeAndNormalizes) {
  std::string now = now_utc();
  ASSERT_EQ(now.size(), 20u) << now;
  EXPECT_EQ(now.back(), 'Z');
  EXPECT_EQ(normalize_timestamp(now), now.substr(0, 19));
  // The floor is 1.6 * 10^18, so a clock that answered in seconds or milliseconds would fall far
  // below it. The uint64_t operand keeps the product from overflowing an int.
  EXPECT_GT(now_unix_nanos(), std::uint64_t{1'600'000'000} * 1'000'000'000);
}

TEST(NormalizeTimestamp, KeepsTheFirstNineteenCharactersWithATee) {
  struct Case {
    std::string_view text;
    std::optional<std::string> normalized;
  };
  // An offset is dropped, not applied: 07:08:09.123+02:00 becomes 07:08:09. A space or a T may
  // stand between date and time, and the answer has a T.
  const Case cases[] = {
      {"2024-05-06 07:08:09.123+02:00", "2024-05-06T07:08:09"},
      {"2024-05-06T07:08:09Z", "2024-05-06T07:08:09"},
      {"2024-05-06T07:08:09", "2024-05-06T07:08:09"},
      {"2024-13-45T99:99:99", "2024-13-45T99:99:99"},  // values are not range-checked
      {"2024-5-06T07:08:09", std::nullopt},
      {"2024-05-06T07:08", std::nullopt},
      {"2024-05-06X07:08:09", std::nullopt},
      {"2024/05/06T07:08:09", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(normalize_timestamp(c.text), c.normalized);
  }
}

}  // namespace
}  // namespace tsl
