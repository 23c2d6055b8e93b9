/*
 * Checks the JSON reader from text to value: which inputs it refuses and with what message and
 * position, how it reads numbers, escapes and UTF-8, and how deep it lets arrays and objects nest.
 * Most tests parse into Value, which sorts its members and keeps one per name. Others parse into
 * Content, which keeps the members as written and can be read again through ContentReader. Error
 * texts are compared whole, so a change of wording or of column counting fails here.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace tsl::json {
namespace {

struct Case {
  std::string_view input;
  std::string_view error;
};

// Inputs that are not JSON, with the reader's message and where it stood: the column is that of
// the last byte consumed, or of the byte looked at.
constexpr Case kMalformed[] = {
    {"", "EOF while parsing a value at line 1 column 0"},
    {" \t\r\n ", "EOF while parsing a value at line 2 column 1"},
    {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
    {"\f1", "expected value at line 1 column 1"},
    {"+1", "expected value at line 1 column 1"},
    {".5", "expected value at line 1 column 1"},
    {"{} x", "trailing characters at line 1 column 4"},
    {"{}{}", "trailing characters at line 1 column 3"},
    {"[1,]", "trailing comma at line 1 column 4"},
    {"{\"a\":1,}", "trailing comma at line 1 column 8"},
    {"[1,,2]", "expected value at line 1 column 4"},
    {"nul", "EOF while parsing a value at line 1 column 3"},
    {"nulx", "expected ident at line 1 column 4"},
    {"tru ", "expected ident at line 1 column 4"},
    {"[1 2]", "expected `,` or `]` at line 1 column 4"},
    {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
    {"{\"a\" 1}", "expected `:` at line 1 column 6"},
    {"{1:2}", "key must be a string at line 1 column 2"},
    {"[", "EOF while parsing a list at line 1 column 1"},
    {"[{\"a\":\"0123456789abcdefg\"},[", "EOF while parsing a list at line 1 column 28"},
    {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
    {"\"abc", "EOF while parsing a string at line 1 column 4"},
    {"\"a\x01\"",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"[\"a\",\n\"b\nc\"]",
     "control character (\\u0000-\\u001F) found while parsing a string at line 3 column 0"},
    {"\"\\x\"", "invalid escape at line 1 column 3"},
    {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
    {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
    {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
    {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
    {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
    {"01", "invalid number at line 1 column 2"},
    {"-", "EOF while parsing a value at line 1 column 1"},
    {"-a", "invalid number at line 1 column 2"},
    {"1.", "EOF while parsing a value at line 1 column 2"},
    {"1.e5", "invalid number at line 1 column 3"},
    {"1e", "EOF while parsing a value at line 1 column 2"},
    {"1e400", "number out of range at line 1 column 5"},
    {"-1e400", "number out of range at line 1 column 6"},
};

TEST(Reader, RefusesMalformedInputWithPosition) {
  for (const auto& c : kMalformed) {
    SCOPED_TRACE(c.input);
    const auto value = parse<Value>(c.input);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), c.error);
  }
}

TEST(Reader, AcceptsOnlyTheFourWhiteSpaceBytesAroundTheValue) {
  const auto value = parse<Value>(" \t\r\n[1] \t\r\n");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(*value, Value(Value::Array{1}));
}

// An integer stays exact when 64 bits hold it; -0, fractions, exponents and wider integers are
// floats.
TEST(Reader, KeepsIntegersExact) {
  // The pairs sit on both sides of the 64-bit limits: 18446744073709551615 is the largest unsigned
  // value and stays an integer, and one more becomes a float. The lowest signed value is spelled
  // as a subtraction because its digits alone do not fit a signed literal.
  const struct {
    std::string_view input;
    Value value;
  } cases[] = {
      {"18446744073709551615", Value(std::uint64_t{18446744073709551615u})},
      {"-9223372036854775808", Value(std::int64_t{-9223372036854775807 - 1})},
      {"0", Value(0)},
      {"-1", Value(-1)},
      {"1.0", Value(1.0)},
      {"2e3", Value(2000.0)},
      {"18446744073709551616", Value(18446744073709551616.0)},
      {"-9223372036854775809", Value(-9223372036854775809.0)},
      {"1e-400", Value(0.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto value = parse<Value>(c.input);
    ASSERT_TRUE(value) << value.error();
    // The kind is compared on its own, so that 1.0 read as an integer fails here however equality
    // treats the two.
    EXPECT_EQ(value->kind(), c.value.kind());
    EXPECT_EQ(*value, c.value);
  }
  const auto minus_zero = parse<Value>("-0");
  ASSERT_TRUE(minus_zero && minus_zero->as_double());
  // Minus zero equals zero under ==, so only the sign bit can show that the sign was kept.
  EXPECT_TRUE(std::signbit(*minus_zero->as_double()));
}

// Decimals of every shape read to the double from_chars gives, bit for bit: short ones take a
// quicker way, long ones and large powers the full one.
TEST(Reader, ReadsDecimalsToTheNearestDouble) {
  // A fixed seed gives the same 5000 texts on each run, so a failure can be repeated. It must not
  // be zero, since the shifts and xors below would then give zero for ever.
  std::uint64_t state = 88172645463325252u;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 5000; ++i) {
    // Starts with 1 to 10, so there is never a leading zero, which the reader would refuse.
    std::string digits = std::to_string(next() % 10 + 1);
    const std::uint64_t length = next() % 20;
    while (digits.size() <= length) digits += static_cast<char>('0' + next() % 10);
    // At least 1, so a digit always stands before the point. With the digits 1234 and point 2 the
    // text is 12.34; with point 4 there is no fraction, and a power is added to keep it a float.
    const std::size_t point = next() % digits.size() + 1;
    std::string text = (next() % 2 ? "-" : "") + digits.substr(0, point);
    if (point < digits.size()) text += "." + digits.substr(point);
    // A fraction or a power, or both: the text is a float.
    if (point == digits.size() || next() % 2) text += "e" + std::to_string(static_cast<int>(next() % 61) - 30);
    SCOPED_TRACE(text);
    double want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want);
    const auto value = parse<Value>(text);
    ASSERT_TRUE(value) << value.error();
    ASSERT_TRUE(value->as_double());
    // Comparing the bits leaves no tolerance: a result off by the last binary place fails.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value->as_double()), std::bit_cast<std::uint64_t>(want));
  }
}

TEST(Reader, DecodesEscapes) {
  // The raw literal passes the backslashes on to the reader. The last two escapes are a surrogate
  // pair and must join into one character of four UTF-8 bytes.
  const auto value = parse<Value>(R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(*value->as_string(), "\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(Reader, RefusesInvalidUtf8FromBytesAndText) {
  // The bytes c0 80 are an overlong form of the zero character, which UTF-8 forbids. The column is
  // 4, that of the closing quote, because the string is checked once it has been read to its end.
  const std::vector<std::uint8_t> bytes = {'"', 0xc0, 0x80, '"'};
  EXPECT_EQ(parse<Value>(bytes).error(), "invalid unicode code point at line 1 column 4");
  EXPECT_EQ(parse<Value>(std::string_view("\"\xc0\x80\"")).error(),
            "invalid unicode code point at line 1 column 4");
}

std::string nested(std::string_view open, std::string_view inner, std::string_view close,
                   int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(Reader, AllowsAtMost127OpenArraysAndObjects) {
  EXPECT_TRUE(parse<Value>(nested("[", "", "]", 127)));
  EXPECT_EQ(parse<Value>(nested("[", "", "]", 128)).error(),
            "recursion limit exceeded at line 1 column 128");
  EXPECT_TRUE(parse<Value>(nested("{\"a\":", "1", "}", 127)));
  // Each opening takes five bytes, so the 128th brace stands at 127 * 5 + 1 = 636.
  EXPECT_EQ(parse<Value>(nested("{\"a\":", "1", "}", 128)).error(),
            "recursion limit exceeded at line 1 column 636");
}

TEST(Reader, ValueSortsMembersAndKeepsTheLastOfARepeatedName) {
  const auto value = parse<Value>(R"({"b":1,"a":{"y":2,"x":3},"b":4})");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(*value,
            Value(Value::Object{{"a", Value(Value::Object{{"x", 3}, {"y", 2}})}, {"b", 4}}));
}

// Many members in no order, some names three times, nested a level down and through the
// buffered form a tagged union reads from: the members come out as a map would hold them. Short
// names, and long ones that agree in their first bytes.
TEST(Reader, ValueOfManyShuffledMembersMatchesAMapKeepingTheLast) {
  for (const std::string_view prefix : {"k", "a-long-shared-name-"}) {
    SCOPED_TRACE(prefix);
    std::map<std::string, std::uint64_t> expected;
    std::string text = "{";
    for (std::uint64_t i = 0; i < 600; ++i) {
      // 7919 shares no factor with 250, so each run of 250 members uses every name once, in
      // scattered order. With 600 members, 100 names come three times and 150 come twice.
      const std::string name = std::string(prefix) + std::to_string((i * 7919) % 250);
      // Overwrites the earlier number, which is the rule the reader is held to.
      expected.insert_or_assign(name, i);
      text += (i ? "," : "") + ("\"" + name + "\":" + std::to_string(i));
    }
    text += "}";
    const auto check = [&](const Value& value) {
      const ObjectView members = value.as_object();
      ASSERT_TRUE(members);
      ASSERT_EQ(members.size(), expected.size());
      // The map and the members are walked in step, so the order is checked along with the
      // contents. It is the order of the text, where "k10" comes before "k2".
      auto want = expected.begin();
      for (const Value::Member& member : members) {
        EXPECT_EQ(member.name(), want->first);
        EXPECT_EQ(member.value(), Value(want->second)) << member.name();
        EXPECT_EQ(members.at(member.name()), member.value());
        ++want;
      }
      // Remainders stop at 249, so this name is never present and the lookup has to report its
      // absence.
      EXPECT_EQ(members.find(std::string(prefix) + "250"), members.end());
    };
    // The array around the object puts it one level down, so nested members are sorted and merged
    // too.
    const auto direct = parse<Value>("[" + text + "]");
    ASSERT_TRUE(direct) << direct.error();
    check(direct->as_array()[0]);
    const auto buffered = parse<Content>(text);
    ASSERT_TRUE(buffered) << buffered.error();
    Value from_content;
    ContentReader reader(*buffered);
    ASSERT_TRUE(reader.read(from_content)) << reader.error();
    check(from_content);
  }
}

TEST(Reader, ContentKeepsMemberOrderAndRepeats) {
  const auto content = parse<Content>(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(content) << content.error();
  // Content::Map is a sequence of pairs, not a lookup table, so members are reached by position
  // and both entries named "b" are there.
  const auto& members = std::get<Content::Map>(content->data);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "b");
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(std::get<std::uint64_t>(members[2].second.data), 3u);
}

}  // namespace
}  // namespace tsl::json
