// The generic value: texts held in place or on the heap, copies that outlive what they copy, a
// read value larger than its first chunk, and objects built by hand with a name given twice.
#include "json/value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/record.h"
#include "json/writer.h"

namespace tsl::json {
namespace {

TEST(Value, TextsOfEveryLengthReadBackAsThemselves) {
  for (const std::size_t length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 14, 15, 16, 17, 200}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    SCOPED_TRACE(text);
    const Value built(text);
    EXPECT_EQ(built.as_string(), text);
    const auto read = parse<Value>("[\"" + text + "\",{\"" + text + "\":\"" + text + "\"}]");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, Value(Value::Array{text, Value::Object{{text, text}}}));
    EXPECT_EQ(read->as_array()[1].as_object().begin()->name(), text);
    EXPECT_EQ(parse<Value>("\"" + text + "\"").value(), built);
  }
}

TEST(Value, CopiesOfAReadValueAndOfItsPartsOutliveIt) {
  const Value inner(Value::Object{{"b", Value::Array{1, -2, 2.5, true, nullptr}}});
  const Value whole(Value::Object{
      {"a", Value::Array{"a text longer than fifteen bytes", inner}}, {"c", "short"}});
  std::optional<Value> copy;
  std::optional<Value> part;
  Value assigned;
  {
    const auto read = parse<Value>(
        R"({"c":"short","a":["a text longer than fifteen bytes",{"b":[1,-2,2.5,true,null]}]})");
    ASSERT_TRUE(read) << read.error();
    copy = *read;
    part = read->as_object().at("a").as_array()[1];
    assigned = *read;
  }
  EXPECT_EQ(*copy, whole);
  EXPECT_EQ(*part, inner);
  EXPECT_EQ(assigned, whole);
  EXPECT_EQ(encode(*copy), R"({"a":["a text longer than fifteen bytes",{"b":[1,-2,2.5,true,null]}],"c":"short"})");
}

// Empty arrays take more room as values than as text, so the tree outgrows its first chunk.
TEST(Value, AReadValueLargerThanItsFirstChunkStaysWhole) {
  std::string text = "[";
  Value::Array expected;
  for (int i = 0; i < 50000; ++i) {
    const std::string label = "a text longer than fifteen bytes " + std::to_string(i);
    text += i ? "," : "";
    if (i % 100 == 0) {
      text += "[\"" + label + "\",[]]";
      expected.push_back(Value::Array{label, Value::Array{}});
    } else {
      text += "[[],{}]";
      expected.push_back(Value::Array{Value::Array{}, Value::Object{}});
    }
  }
  text += "]";
  const auto read = parse<Value>(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, Value(std::move(expected)));
}

TEST(Value, AnObjectBuiltByHandKeepsTheLastOfARepeatedNameInNameOrder) {
  const Value built(Value::Object{{"b", 1}, {"a", 2}, {"b", 3}, {"a-long-shared-name-1", 4}, {"a-long-shared-name-0", 5}});
  const auto read = parse<Value>(R"({"a":2,"a-long-shared-name-0":5,"a-long-shared-name-1":4,"b":3})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(built, *read);
  EXPECT_EQ(encode(built), R"({"a":2,"a-long-shared-name-0":5,"a-long-shared-name-1":4,"b":3})");
}

}  // namespace
}  // namespace tsl::json
