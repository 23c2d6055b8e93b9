/*
 * Checks the exact JSON text that `encode` and `append` produce for strings, records, choices,
 * tagged unions and generic values. Like the reader, the writer is driven by the `json_record`,
 * `json_choice` and `json_union` overloads declared at the top. Several tests read the output back
 * with `parse` and compare, so that both directions have to agree on one description.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace tsl::json {
namespace {

struct Note {
  std::uint32_t v = 0;
  std::string title;
  std::optional<std::string> parent;
  std::int64_t sort = 0;
  std::uint64_t seq = 0;
  std::vector<std::string> blobs;
  std::optional<std::vector<std::string>> tags;

  bool operator==(const Note&) const = default;
};

// The list also sets the order of the output. `optional` and `defaulted` matter when reading; the
// writer still puts out such members, as null or an empty array when there is nothing in them.
const Record& json_record(const Note*) {
  static const Record record("struct Note", required("v", &Note::v),
                             required("title", &Note::title), optional("parent", &Note::parent),
                             required("sort", &Note::sort), defaulted("seq", &Note::seq),
                             defaulted("blobs", &Note::blobs), defaulted("tags", &Note::tags));
  return record;
}

enum class Kind { Manual, Deletion };

const Choice& json_choice(const Kind*) {
  static const Choice choice{"manual", "deletion"};
  return choice;
}

struct Begin {
  std::uint32_t v = 0;
};

struct Want {
  std::uint32_t v = 0;
  std::vector<std::string> ids;
  Kind kind = Kind::Manual;
};

const Record& json_record(const Begin*) {
  static const Record record("struct variant Message::Begin", required("v", &Begin::v));
  return record;
}

const Record& json_record(const Want*) {
  static const Record record("struct variant Message::Want", required("v", &Want::v),
                             required("ids", &Want::ids), required("kind", &Want::kind));
  return record;
}

using Message = std::variant<Begin, Want>;

// Tag names pair with the alternatives of `Message` by position, so the two lists must be kept in
// the same order.
const Union& json_union(const Message*) {
  static const Union message =
      tagged<Message>("t", "internally tagged enum Message", {"Begin", "Want"});
  return message;
}

// The expected text is two joined literals because a raw string cannot spell the bytes 0x7f, 0xc3
// and 0xa9 by their codes. Those bytes must come through unescaped, and so must the slash.
TEST(Writer, EscapesOnlyQuoteBackslashAndControls) {
  EXPECT_EQ(encode(std::string("a\"b\\c\b\t\n\f\r\x01\x1f\x7f/\xc3\xa9")),
            R"("a\"b\\c\b\t\n\f\r\u0001\u001f)"
            "\x7f/\xc3\xa9\"");
}

// Plain runs are passed over in blocks of eight bytes: a character at any place of a block, or
// in the bytes after the last whole block, is seen.
TEST(Writer, EscapesACharacterAtEveryPlaceOfARun) {
  struct Case {
    std::string_view raw;
    std::string_view written;
  };
  // 0x1f and the space, 0x20, lie on either side of the boundary between escaped and plain
  // characters. The bytes from 0x7f up must not be mistaken for controls.
  constexpr Case kCases[] = {
      {"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {"\x1f", "\\u001f"}, {"\x01", "\\u0001"},
      {" ", " "}, {"\x7f", "\x7f"}, {"\xc3\xa9", "\xc3\xa9"}, {"\xf0\x9d\x84\x9e", "\xf0\x9d\x84\x9e"},
  };
  for (const Case& c : kCases) {
    // With a one-byte character the text is 20 bytes long: places 0 to 15 lie in two blocks of
    // eight, and 16 to 19 in the four bytes left over. A two-byte character at place 7 straddles
    // two blocks.
    for (std::size_t at = 0; at <= 19; ++at) {
      SCOPED_TRACE(testing::Message() << c.written << " at " << at);
      const std::string before(at, 'a');
      const std::string after(19 - at, 'b');
      EXPECT_EQ(encode(before + std::string(c.raw) + after), "\"" + before + std::string(c.written) + after + "\"");
    }
  }
}

TEST(Writer, WritesEveryMemberInDeclarationOrderWithNullForAbsent) {
  const Note note{1, "t", std::nullopt, -5, 0, {}, std::nullopt};
  const std::string text = encode(note);
  EXPECT_EQ(text, R"({"v":1,"title":"t","parent":null,"sort":-5,"seq":0,"blobs":[],"tags":null})");
  const auto back = parse<Note>(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, note);
}

TEST(Writer, AppendsToTheText) {
  std::string out = "x=";
  // The optional `tags` holds an empty vector here, so it is written as `[]` and not as null.
  append(Note{2, "t", "p", 0, 9, {"a"}, std::vector<std::string>{}}, out);
  EXPECT_EQ(out, R"(x={"v":2,"title":"t","parent":"p","sort":0,"seq":9,"blobs":["a"],"tags":[]})");
}

TEST(Writer, KeepsTheExtremeIntegers) {
  const Note note{std::numeric_limits<std::uint32_t>::max(),
                  "",
                  std::nullopt,
                  std::numeric_limits<std::int64_t>::min(),
                  std::numeric_limits<std::uint64_t>::max(),
                  {},
                  std::nullopt};
  const std::string text = encode(note);
  EXPECT_NE(text.find(R"("sort":-9223372036854775808,"seq":18446744073709551615)"),
            std::string::npos);
  EXPECT_EQ(parse<Note>(text).value(), note);
  // A generic value must keep both ends exactly. Passing through a double would round
  // 18446744073709551615 up to the next power of two.
  const auto value = parse<Value>("[18446744073709551615,-9223372036854775808]");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(encode(*value), "[18446744073709551615,-9223372036854775808]");
}

// Names are compared as strings, so "b" comes before the longer "b2", and nested objects are
// sorted as well.
TEST(Writer, WritesValueObjectsInNameOrder) {
  const auto value = parse<Value>(R"({"b":{"d":1,"c":[true,null]},"a":"x","b2":2})");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(encode(*value), R"({"a":"x","b":{"c":[true,null],"d":1},"b2":2})");
}

// The cases stand on both sides of each change of notation: 1e15 is written out in full but 1e16
// keeps its exponent, and 0.00001 stays plain while 1.5e-6 does not. A whole number keeps its
// ".0", so it reads back as floating point.
TEST(Writer, WritesFloatsWithTheShortestDigits) {
  const struct {
    std::string_view input;
    std::string_view written;
  } cases[] = {
      {"1.0", "1.0"},
      {"-0", "-0.0"},
      {"0.1", "0.1"},
      {"2.5e3", "2500.0"},
      {"1e15", "1000000000000000.0"},
      {"1e16", "1e16"},
      {"1.5e300", "1.5e300"},
      {"0.00001", "0.00001"},
      {"1.5e-6", "1.5e-6"},
      {"18446744073709551616", "1.8446744073709552e19"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto value = parse<Value>(c.input);
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(encode(*value), c.written);
  }
  // JSON has no infinity, so this value is built by hand, and it is written as null.
  EXPECT_EQ(encode(Value(Value::Array{std::numeric_limits<double>::infinity()})), "[null]");
}

TEST(Writer, WritesTheTagFirstAndChoicesAsNames) {
  EXPECT_EQ(encode(Message{Begin{1}}), R"({"t":"Begin","v":1})");
  const std::string text = encode(Message{Want{1, {"a"}, Kind::Deletion}});
  EXPECT_EQ(text, R"({"t":"Want","v":1,"ids":["a"],"kind":"deletion"})");
  const auto back = parse<Message>(text);
  ASSERT_TRUE(back) << back.error();
  // `std::get` throws if the other alternative was read, so this line checks the tag as well as
  // the choice.
  EXPECT_EQ(std::get<Want>(*back).kind, Kind::Deletion);
}

}  // namespace
}  // namespace tsl::json
