/*
 * Pins down the rules between the page and the shell: which page addresses may call in, which
 * command names belong to plugins, how an answer or error is wrapped as JSON, how a long answer is
 * split, and whether a text holds characters beyond Latin-1. The functions are called directly
 * with literal inputs, mostly from tables, so a new case is usually one more row.
 */
#include "shell/bridge_rules.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tsl::shell {
namespace {

#ifdef TSL_DEV_SERVER
constexpr bool kDevServer = true;
#else
constexpr bool kDevServer = false;
#endif

struct PageCase {
  std::string_view uri;
  bool answered;
};

// The scheme matches in either case, and a query, a fragment or a missing path makes no
// difference. The host must match in full.
const PageCase kPages[] = {
    {"tessaline://localhost/index.html", true},
    {"tessaline://localhost/index.html?x=1#top", true},
    {"tessaline://localhost", true},
    {"TESSALINE://localhost/index.html", true},
    // Another host under our scheme, a port, or a host that only starts with ours.
    {"tessaline://evil/index.html", false},
    {"tessaline://localhost:1/index.html", false},
    {"tessaline://localhost.evil/index.html", false},
    {"http://tessaline.localhost/index.html", false},
    {"https://example.com/", false},
    {"about:blank", false},
    {"file:///home/me/page.html", false},
    {"data:text/html,<p>hi</p>", false},
    {"", false},
    {"http://localhost:1420/", kDevServer},
    {"http://localhost:1421/", false},
};

TEST(PageMayInvoke, AnswersOnlyTheApplicationsOwnPage) {
  for (const auto& c : kPages) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(page_may_invoke(c.uri), c.answered);
  }
}

TEST(PluginCall, IsTheShellsByItsPrefixAlone) {
  // The colon is part of the prefix and case counts, so `plugin` alone and `Plugin:` are not
  // plugin calls.
  EXPECT_TRUE(is_plugin_call("plugin:dialog|open"));
  EXPECT_TRUE(is_plugin_call("plugin:anything"));
  EXPECT_FALSE(is_plugin_call("get_all_notes"));
  EXPECT_FALSE(is_plugin_call("Plugin:dialog|open"));
  EXPECT_FALSE(is_plugin_call("plugin"));
}

TEST(ReplyEnvelope, CarriesTheAnswerOrTheExactErrorText) {
  EXPECT_EQ(reply_envelope(std::string("null")), R"({"ok":true,"value":null})");
  // A successful answer is already JSON and goes in unchanged, not as a quoted string. An error is
  // plain text, so its quotes, backslashes and line breaks are escaped.
  EXPECT_EQ(reply_envelope(std::string(R"({"a":[1,"x"]})")), R"({"ok":true,"value":{"a":[1,"x"]}})");
  EXPECT_EQ(reply_envelope(fail("CANCELLED")), R"({"ok":false,"error":"CANCELLED"})");
  EXPECT_EQ(reply_envelope(fail("a \"quoted\" \\ line\nbreak")),
            R"({"ok":false,"error":"a \"quoted\" \\ line\nbreak"})");
}

// The parts of a long array, each read back as an array of its own, are the array's elements in
// order; the cuts fall between elements only, never inside a string or a nested value.
TEST(AnswerParts, CutsAnArrayBetweenItsElementsOnly) {
  struct Case {
    const char* name;
    std::string_view json;
    std::size_t part_bytes;
    std::vector<std::string_view> parts;
  };
  // With a size of 3, `1,2` fills a part, the comma after it is dropped, and 5 is left as a
  // shorter last part. With a size of 1 each element stands alone, however long it is, because the
  // size never splits an element. An empty array gives one empty part, not an empty list.
  const Case cases[] = {
      {"each element a part", R"(["a","b","c"])", 1, {R"("a")", R"("b")", R"("c")"}},
      {"two elements a part", R"([1,2,3,4,5])", 3, {"1,2", "3,4", "5"}},
      {"one part when short", R"([1,2])", 100, {"1,2"}},
      {"commas and brackets in strings", R"(["a,]b","c\",[d",{"k":"\\"},"e"])", 1,
       {R"("a,]b")", R"("c\",[d")", R"({"k":"\\"})", R"("e")"}},
      {"nested values are not cut", R"([[1,2],{"a":[3,4]},5])", 1, {"[1,2]", R"({"a":[3,4]})", "5"}},
      {"the empty array", "[]", 1, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnswerParts cut = answer_parts(c.json, c.part_bytes);
    EXPECT_TRUE(cut.array);
    EXPECT_EQ(cut.parts, c.parts);
  }
}

TEST(AnswerParts, AnyOtherValueIsOnePart) {
  for (std::string_view json : {R"({"a":[1,2]})", R"("[1,2]")", "12"}) {
    SCOPED_TRACE(json);
    // The size of 1 has no effect here: the 11-byte object stays whole, and so does the string
    // that merely looks like an array.
    const AnswerParts cut = answer_parts(json, 1);
    EXPECT_FALSE(cut.array);
    EXPECT_EQ(cut.parts, std::vector<std::string_view>{json});
  }
}

// The page keeps a text two bytes a character from U+0100 on: Latin-1 and escapes stay narrow.
TEST(HoldsWideText, FindsACharacterBeyondLatin1Anywhere) {
  struct Case {
    std::string_view text;
    bool wide;
  };
  const Case cases[] = {
      {"", false},
      {R"("plain \n \u0001 \"quoted\"")", false},
      {"caf\u00e9 \u00ff \u00a0", false},
      {"\u0100", true},
      {"Latin-1 \u00ff then Cyrillic \u0436", true},
      {"\u2603 at the start", true},
      {"a clef at the end \U0001d11e", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(holds_wide_text(c.text), c.wide);
  }
}

}  // namespace
}  // namespace tsl::shell
