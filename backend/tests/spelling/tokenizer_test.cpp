/*
 * Runs the tokenizer over a table of texts and the words it must yield from them, with Markdown
 * reading on or off. The expected positions are not in the table: a helper finds them by its own
 * search and unit count, so the tokenizer is not checked against itself. Two smaller tests pin
 * positions written out by hand.
 */
#include "spelling/tokenizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tsl::spelling {
namespace {

constexpr bool kPlain = false;
constexpr bool kMarkdown = true;

// The words are listed in text order, with a repeated word once for each time it must be found,
// because the helper below searches forward only.
struct Case {
  std::string_view text;
  bool markdown;
  std::vector<std::string_view> words;
};

const Case kCases[] = {
    {"", kPlain, {}},
    {" \t\n\u3000 ", kPlain, {}},
    {"I a x", kPlain, {}},
    {"ok I'm", kPlain, {"ok", "I'm"}},
    {"NASA NASA'S", kPlain, {}},
    {"USB's eMail camelCase l'\u00c9t\u00e9", kPlain, {}},
    {"Hello \u00c9lan hello", kPlain, {"Hello", "\u00c9lan", "hello"}},
    {"don't don\u2019t rock'n'roll l'\u00e9t\u00e9", kPlain, {"don't", "don\u2019t", "rock'n'roll", "l'\u00e9t\u00e9"}},
    {"dogs' 'tis it's9", kPlain, {"dogs", "tis"}},
    {"abc123 9lives snake_case _private km\u00b2", kPlain, {}},
    {"well-known", kPlain, {"well", "known"}},
    {"cafe\u0301s", kPlain, {"cafe"}},
    {"\U0001F600 hello", kPlain, {"hello"}},
    {"foo{{bar}}baz", kPlain, {"foo", "baz"}},
    {"{{unclosed placeholder", kPlain, {}},
    {"{{unclosed placeholder", kMarkdown, {}},
    {"[label](notes/page)", kPlain, {"label", "notes", "page"}},
    {"[label](notes/page)", kMarkdown, {"label"}},
    {"see [docs](https://example.com/x) now", kPlain, {"see", "docs", "now"}},
    {"mail bob@example.com or @mention", kPlain, {"mail", "or", "mention"}},
    {"www.example.com Www.Example.com", kPlain, {"Www", "Example", "com"}},
    {"```\ncode here\n``` after\nprose", kMarkdown, {"prose"}},
    {"```\n~~~\nhidden\n```\nshown", kMarkdown, {"shown"}},
    {"text\n  ```\nhidden to the end", kMarkdown, {"text"}},
    {"```\ncode\n```", kPlain, {"code"}},
    {"``ab`cd`` word", kMarkdown, {"word"}},
    {"lone `tick here", kMarkdown, {"lone", "tick", "here"}},
    {"less < more > most", kMarkdown, {"less", "more", "most"}},
    {"<span class=x>word</span>", kMarkdown, {"word"}},
    {"<span class=x>word</span>", kPlain, {"span", "class", "word", "span"}},
    {"#tag[unclosed rest", kMarkdown, {}},
    {"#tag[a\\]bc] rest", kMarkdown, {"rest"}},
    {"#Tag[xy]", kMarkdown, {"Tag", "xy"}},
    {"!deadline[2024-01-01] due @rel[target] after", kMarkdown, {"due", "after"}},
    {"#tag[hidden]", kPlain, {"tag", "hidden"}},
    {"ends with sigil #", kMarkdown, {"ends", "with", "sigil"}},
};

// UTF-16 positions found independently: each expected word searched after the previous one.
std::vector<SpellToken> expected_tokens(std::string_view text, const std::vector<std::string_view>& words) {
  std::vector<SpellToken> out;
  std::size_t from = 0;
  for (std::string_view word : words) {
    const std::size_t at = text.find(word, from);
    // An ASSERT cannot be used in a function that returns a value, so a word that is not found is
    // reported and the search stops; going on would count units past the end of the text.
    EXPECT_NE(at, std::string_view::npos) << word;
    if (at == std::string_view::npos) return out;
    const auto units = [&](std::size_t bytes) {
      std::size_t n = 0;
      for (std::size_t i = 0; i < bytes; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Continuation bytes add nothing and a lead byte stands for its whole character: two units
        // from 0xF0 up, else one. An emoji of four bytes and a space are 5 bytes but 3 units.
        if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
      }
      return n;
    };
    out.push_back({word, units(at), units(at + word.size())});
    from = at + word.size();
  }
  return out;
}

TEST(SpellTokenize, FindsTheWordsThatSpellCheckingJudges) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "«" << c.text << "» markdown=" << c.markdown);
    const std::vector<SpellToken> got = spell_tokenize(c.text, c.markdown);
    const std::vector<SpellToken> want = expected_tokens(c.text, c.words);
    // Has to stop the test, since the loop below indexes both lists by the size of one.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].word, want[i].word);
      EXPECT_EQ(got[i].start, want[i].start) << got[i].word;
      EXPECT_EQ(got[i].end, want[i].end) << got[i].word;
      // Tokens are slices of the input, not copies.
      EXPECT_GE(got[i].word.data(), c.text.data());
    }
  }
}

TEST(SpellTokenize, CountsCharactersOutsideTheBasicPlaneAsTwoUnits) {
  const std::vector<SpellToken> got = spell_tokenize("\U0001F600 hello", false);
  ASSERT_EQ(got.size(), 1u);
  // Written as plain numbers, independent of the helper: two units for the emoji and one for the
  // space put "hello" at 3 to 8.
  EXPECT_EQ(got[0].start, 3u);
  EXPECT_EQ(got[0].end, 8u);
}

TEST(MaskDelimited, RunsFromEachOpenerToItsCloserOrTheEnd) {
  using Ranges = std::vector<MaskedRange>;
  // Ranges include both delimiters and leave out their end: the first "{{" is at 1 and its "}}"
  // ends before 6. The second has no closer and runs to the length, 10.
  EXPECT_EQ(mask_delimited("a{{b}}c{{d", "{{", "}}"), (Ranges{{1, 6}, {7, 10}}));
  EXPECT_EQ(mask_delimited("{{}}", "{{", "}}"), (Ranges{{0, 4}}));
  EXPECT_EQ(mask_delimited("no openers", "](", ")"), Ranges{});
}

}  // namespace
}  // namespace tsl::spelling
