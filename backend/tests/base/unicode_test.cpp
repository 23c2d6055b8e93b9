#include "base/unicode.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tsl {
namespace {

struct LowerCase {
  std::string_view text;
  std::string_view lower;
};

TEST(ToLower, AppliesTheFullDefaultMappingOnly) {
  const LowerCase cases[] = {
      {"", ""},
      {"MiXeD 123 [Z]", "mixed 123 [z]"},
      {"ÀÉÎÕÜ", "àéîõü"},
      // The one mapping to two characters.
      {"İx", "i\u0307x"},
      // Sharp s has no lower-case mapping and is not expanded; capital sharp s maps to it.
      {"Straße", "straße"},
      {"\u1E9E", "ß"},
      // Final sigma at the end of a word, small sigma elsewhere.
      {"ΟΔΟΣ", "οδο\u03C2"},
      {"ΣΟΦΙΑ", "\u03C3οφια"},
      {"ΟΔΟΣ ΣΟΦΙΑ", "οδο\u03C2 \u03C3οφια"},
      {"Σ", "\u03C3"},
      // Case-ignorable characters are skipped on both sides.
      {"ΑΣ.", "α\u03C2."},
      {"Α'Σ", "α'\u03C2"},
      {"ΑΣ'Α", "α\u03C3'α"},
      // No language rule: I is i (not dotless), Ì is ì (no dot added).
      {"I\u00CC", "i\u00EC"},
      // Title-case digraph and a character outside the Basic Multilingual Plane.
      {"\u01C4\u01C5", "\u01C6\u01C6"},
      {"\U00010400", "\U00010428"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_lower(c.text), c.lower);
  }
}

struct PropertyCase {
  char32_t c;
  bool alphabetic;
  bool numeric;
  bool white_space;
};

TEST(UnicodeProperties, AnswerAlphabeticNumericAndWhiteSpace) {
  const PropertyCase cases[] = {
      {U'a', true, false, false},     {U'Ä', true, false, false},  {U'中', true, false, false},
      {U'7', false, true, false},     {U'\u0663', false, true, false},  // Arabic-Indic three, Nd
      {U'\u216B', true, true, false},                                    // Roman twelve, Nl
      {U'½', false, true, false},     {U'-', false, false, false}, {U'😀', false, false, false},
      {U' ', false, false, true},     {U'\t', false, false, true}, {U'\u00A0', false, false, true},
      {U'\u3000', false, false, true}, {U'\u200B', false, false, false},  // zero-width space is not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(is_alphabetic(c.c), c.alphabetic);
    EXPECT_EQ(is_numeric(c.c), c.numeric);
    EXPECT_EQ(is_white_space(c.c), c.white_space);
  }
}

TEST(Utf8, DecodesAndEncodesScalarsOfEveryLength) {
  const std::string_view text = "aé€😀";
  const char32_t expected[] = {U'a', U'é', U'€', U'😀'};
  std::size_t pos = 0;
  std::string encoded;
  for (char32_t c : expected) {
    EXPECT_EQ(next_scalar(text, pos), c);
    append_utf8(c, encoded);
  }
  EXPECT_EQ(pos, text.size());
  EXPECT_EQ(encoded, text);
}

TEST(Utf8, PrefixBytesCountWholeCharacters) {
  const std::string_view text = "aé€😀";
  const std::size_t expected[] = {0, 1, 3, 6, 10, 10};
  for (std::size_t count = 0; count < std::size(expected); ++count) {
    SCOPED_TRACE(count);
    EXPECT_EQ(scalar_prefix_bytes(text, count), expected[count]);
  }
}

}  // namespace
}  // namespace tsl
