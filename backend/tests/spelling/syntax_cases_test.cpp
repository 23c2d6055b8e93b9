// Spell checking passes over every marker that the front end's syntax cases read in stored text,
// so no word of a tag name, alias or payload is ever judged.
#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/syntax_cases.h"

#include "spelling/tokenizer.h"

namespace tsl::spelling {
namespace {

using tsl::testing::marker_reading;
using tsl::testing::member;
using tsl::testing::syntax_section;
using tsl::testing::text_of;

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(SyntaxCases, NoWordInsideAMarkerIsJudged) {
  std::size_t checked = 0;
  for (const json::Value& c : syntax_section("inline")) {
    const std::string text = text_of(member(c, "text"));
    // Offsets are UTF-16 units, which equal bytes only for ASCII text.
    if (!is_ascii(text)) continue;
    SCOPED_TRACE(text);
    const json::Value& stored = member(c, "stored");
    const auto tokens = spell_tokenize(text, true);
    std::size_t from = 0;
    for (const auto& marker : marker_reading(stored.is_null() ? member(c, "read") : stored)) {
      // The escaped form "name\[" is text to the tokenizer, whose chips open with "name[".
      const std::string written = fmt::format("{}[{}]", marker.name, marker.payload);
      const std::size_t at = text.find(written, from);
      if (at == std::string::npos) continue;
      from = at + written.size();
      for (const SpellToken& token : tokens) {
        EXPECT_TRUE(token.end <= at || token.start >= from) << token.word << " inside " << written;
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 40u);
}

}  // namespace
}  // namespace tsl::spelling
