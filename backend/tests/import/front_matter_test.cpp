#include "import/front_matter.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tsl::import_ {
namespace {

using Entries = std::vector<FrontMatterEntry>;

struct SplitCase {
  std::string_view text;
  std::optional<Entries> entries;  // none: no front matter
  std::string_view body;
};

const SplitCase kSplits[] = {
    {"---", std::nullopt, "---"},
    {"", std::nullopt, ""},
    {"---\ntitle: A\n---", Entries{{"title", {"A"}}}, ""},
    {"---\ntitle: A\n---\n\nHello", Entries{{"title", {"A"}}}, "Hello"},
    {"---\ntitle: A\n---\n\n\nHello", Entries{{"title", {"A"}}}, "\nHello"},
    {"---\ntitle: A\nno closing line", std::nullopt, "---\ntitle: A\nno closing line"},
    {"--- \t\ntitle: A\n...\nX", Entries{{"title", {"A"}}}, "X"},
    {" ---\ntitle: A\n---\nX", std::nullopt, " ---\ntitle: A\n---\nX"},
    {"---\ntitle: A\n--- \nX", std::nullopt, "---\ntitle: A\n--- \nX"},
    {"---\n---\nBody", Entries{}, "Body"},
    // Quotes: one pair of either kind goes; mixed kinds stay; '' is one ' inside single quotes,
    // \" one " inside double quotes.
    {"---\na: \"x\"\nb: 'y'\nc: ''\nd: \"z'\ne: 'O''Brien'\nf: \"a\\\"b\"\n---\n",
     Entries{{"a", {"x"}}, {"b", {"y"}}, {"c", {""}}, {"d", {"\"z'"}}, {"e", {"O'Brien"}}, {"f", {"a\"b"}}}, ""},
    // Inline lists drop empty elements and do not protect commas inside quotes.
    {"---\ntags: [a, , 'b']\nq: ['x, y']\n---\n", Entries{{"tags", {"a", "b"}}, {"q", {"'x", "y'"}}}, ""},
    // Block lists: open after an empty value, across ignored lines, until the next key.
    {"---\ntags:\n  - a\n# note\n\n  - '#b'\n  - c: d\nnext: 1\n  - e\n---\n",
     Entries{{"tags", {"a", "#b", "c: d"}}, {"next", {"1"}}}, ""},
    // Lines that are ignored, and values that keep their colons and comments.
    {"---\ntime:12\nclock: 12:30\n# comment\nno colon here\n: no key\n  key with space: x\n  indented: y\n"
     "note: b # not a comment\nKey: one\nkey: two\n---\n",
     Entries{{"clock", {"12:30"}}, {"indented", {"y"}}, {"note", {"b # not a comment"}}, {"Key", {"one"}},
             {"key", {"two"}}},
     ""},
    // Block scalars: folded joins with a space, literal with a line feed; the block ends at the
    // first line that is blank or not indented deeper than its key.
    {"---\ntitle: >-\n  A long title\n  in two lines\nid: 7\n---\n", Entries{{"title", {"A long title in two lines"}}, {"id", {"7"}}}, ""},
    {"---\ntext: |\n  first\n    second\n\nafter: x\n---\n", Entries{{"text", {"first\n  second"}}, {"after", {"x"}}}, ""},
    {"---\ntitle: >\nnext: x\n---\n", Entries{{"title", {}}, {"next", {"x"}}}, ""},
    {"---\ntitle: '>-'\n---\n", Entries{{"title", {">-"}}}, ""},
};

TEST(FrontMatter, SplitsTheBlockAndReadsTheSubset) {
  for (const SplitCase& c : kSplits) {
    SCOPED_TRACE(c.text);
    const SplitNote split = split_front_matter(c.text);
    ASSERT_EQ(split.front_matter.has_value(), c.entries.has_value());
    if (c.entries) {
      EXPECT_EQ(split.front_matter->entries, *c.entries);
    }
    EXPECT_EQ(split.body, c.body);
  }
}

TEST(FrontMatter, LooksKeysUpIgnoringAsciiCaseFirstEntryFirst) {
  const FrontMatter front_matter{{{"Title", {"One"}}, {"title", {"Two"}}, {"ÄBC", {"x"}}}};
  ASSERT_NE(front_matter_lookup(front_matter, "TITLE"), nullptr);
  EXPECT_EQ(*front_matter_lookup(front_matter, "TITLE"), std::vector<std::string>{"One"});
  EXPECT_EQ(front_matter_lookup(front_matter, "äbc"), nullptr);
  EXPECT_EQ(front_matter_lookup(front_matter, "titles"), nullptr);
}

TEST(FrontMatter, TagsComeFromTagsThenTagWithoutHashesAndRepeats) {
  EXPECT_EQ(front_matter_tags(FrontMatter{{{"Tags", {"x, #y"}}, {"tag", {"x", " ##z ", ""}}}}),
            (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(front_matter_tags(split_front_matter("---\ntags:\n  - a\n  - '#b'\n---\n").front_matter.value()),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(front_matter_tags(FrontMatter{{{"tags", {"A", "a"}}}}), (std::vector<std::string>{"A", "a"}));
}

TEST(FrontMatter, UnquoteTrimsAndTakesOnePairOfQuotes) {
  EXPECT_EQ(unquote_front_matter_value("  \"x\"  "), "x");
  EXPECT_EQ(unquote_front_matter_value("\" x \""), " x ");
  EXPECT_EQ(unquote_front_matter_value("'"), "'");
  EXPECT_EQ(unquote_front_matter_value("'it''s'"), "it's");
  EXPECT_EQ(unquote_front_matter_value("\"it''s\""), "it''s");
  EXPECT_EQ(unquote_front_matter_value(R"("a\"b\\c\nd\te\")"), "a\"b\\c\nd\te\\");
  // Every escape the export writes comes back; an unknown one stays as written.
  EXPECT_EQ(unquote_front_matter_value(R"("\r\x07\x85\xZZ\q")"), "\r\x07\xc2\x85\\xZZ\\q");
}

}  // namespace
}  // namespace tsl::import_
