/*
 * Runs the text helpers of base/text.h over tables of input and expected output. The two filename
 * helpers and the dash helper append to a string the caller passes in, so their tests start with
 * some text in it and expect that text to stay in front. The other two return their result.
 * Lengths and replacements count whole characters, not UTF-8 bytes.
 */
#include "base/text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/unicode.h"

namespace tsl {
namespace {

struct TextCase {
  std::string_view text;
  std::string_view cleaned;
};

TEST(VaultNameToFileStem, KeepsLettersDigitsSpaceDashUnderscoreElseUnderscore) {
  // Letters and numbers of any script stay. In "x.y!€😀" the three characters after y give three
  // underscores, although they take 1, 3 and 4 bytes.
  const TextCase cases[] = {
      {"My notes: 2024/Q1", "My notes_ 2024_Q1"},
      {"Ärger-Übung", "Ärger-Übung"},
      {"a\tb", "a_b"},
      {"snake_case name", "snake_case name"},
      {"日本語ノート", "日本語ノート"},
      // Digits and numbers of other scripts.
      {"٣ Ⅻ ½", "٣ Ⅻ ½"},
      // Other whitespace, punctuation and symbols: one "_" per character, not per byte.
      {"a\u00A0b", "a_b"},
      {"x.y!€😀", "x_y___"},
      {"\n", "_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "pre:";
    vault_name_to_file_stem(c.text, out);
    EXPECT_EQ(out, "pre:" + std::string(c.cleaned));
  }
}

TEST(ReplaceUnsafeFilenameChars, ReplacesTheNineCharactersAndControls) {
  // The replacement here is "-", and unlike in the file stem, dots, "#" and emoji stay. The entry
  // with "\0" gives its length, because a plain literal would end at the zero byte.
  const TextCase cases[] = {
      {"a/b:c?", "a-b-c-"},
      {"x|y", "x-y"},
      {"\"*/:<>?\\|", "---------"},
      {"Ärger Übung 日本", "Ärger Übung 日本"},
      {"a\tb", "a-b"},
      {std::string_view("\0\x1f", 2), "--"},
      {"\x7f\u0080\u009f", "---"},
      // The first characters past each control range stay.
      {" ~\u00A0", " ~\u00A0"},
      {"a.b_c-d (1) #2 😀", "a.b_c-d (1) #2 😀"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "pre:";
    replace_unsafe_filename_chars(c.text, out);
    EXPECT_EQ(out, "pre:" + std::string(c.cleaned));
  }
}

TEST(DashesToUnderscores, AppendsTheFirstCharactersWithDashesReplaced) {
  struct Case {
    std::string_view text;
    std::size_t count;
    std::string_view appended;
  };
  // The count covers characters of the input: 3 of "é-ü-ö" takes é, the dash and ü, which are five
  // bytes.
  const Case cases[] = {
      {"2024-05-06T07:08:09Z", 10, "2024_05_06"},
      {"a-b", 10, "a_b"},
      {"é-ü-ö", 3, "é_ü"},
      {"😀-😀", 2, "😀_"},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "backup_";
    dashes_to_underscores(c.text, c.count, out);
    EXPECT_EQ(out, "backup_" + std::string(c.appended));
  }
}

TEST(TruncateChars, CountsCharactersAndNeverSplitsOne) {
  // 2000 characters, the last outside the Basic Multilingual Plane (four bytes).
  const std::string full = std::string(1999, 'a') + "😀";
  struct Case {
    std::string text;
    std::size_t count;
    std::string expected;
  };
  const Case cases[] = {
      {full, 2000, full},
      {full + "b", 2000, full},
      {full, 1999, std::string(1999, 'a')},
      {"aé😀b", 3, "aé😀"},
      {"short", 10, "short"},
      {"abc", 0, ""},
      {"", 5, ""},
  };
  for (const auto& c : cases) {
    // Cut to ten bytes so that a failure does not print the 2000-character texts.
    SCOPED_TRACE(c.text.substr(0, 10));
    EXPECT_EQ(truncate_chars(c.text, c.count), c.expected);
  }
}

TEST(Latin1ToString, EachByteIsTheCharacterOfItsNumber) {
  EXPECT_EQ(latin1_to_string(std::vector<std::uint8_t>{72, 233}), "Hé");
  EXPECT_EQ(latin1_to_string({}), "");

  std::vector<std::uint8_t> all(256);
  for (int b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
  const std::string text = latin1_to_string(all);
  std::size_t pos = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // next_scalar moves pos past the character it read, so this stops the loop before it would
    // read beyond the end of a short result.
    ASSERT_LT(pos, text.size());
    EXPECT_EQ(next_scalar(text, pos), static_cast<char32_t>(b));
  }
  // Bytes from 128 up become two UTF-8 bytes each, so the whole text is 128 + 2 * 128 = 384 bytes
  // long.
  EXPECT_EQ(pos, text.size());
}

}  // namespace
}  // namespace tsl
