// The line diff: lines cut as the merge needs them, and hunks that are a shortest edit script,
// checked against a plain dynamic-programming longest common subsequence.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sync/exchange/diff.h"

namespace tsl::sync {
namespace {

// Checks line splitting and the line diff by their properties as well as by a few fixed answers.
// Random pairs of short line lists are diffed, the side is rebuilt from base and hunks, and the
// number of changed lines is held against a separately computed longest common subsequence. One
// large reordering is checked by rebuilding alone. Lines are string views into text held
// elsewhere, so that text has to outlive the lists.
struct SplitCase {
  std::string_view text;
  std::vector<std::string_view> lines;
};

TEST(SplitLines, CutsAfterEveryLineFeedAndKeepsIt) {
  const SplitCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a\n"}},
      {"a\nb", {"a\n", "b"}},
      {"\n\nx\n", {"\n", "\n", "x\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = split_lines(c.text);
    EXPECT_EQ(lines, c.lines);
    std::string joined;
    append_lines(lines, joined);
    EXPECT_EQ(joined, c.text);
  }
}

std::size_t lcs_length(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // table[i][j] is the common length of the first i lines of a and the first j of b. Row and
      // column 0 stay 0, which also covers empty lists.
      table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
  }
  return table[a.size()][b.size()];
}

// Few distinct lines, so that repeats and many equally short scripts are the rule.
std::vector<std::string_view> random_lines(std::mt19937& random, std::size_t max_lines) {
  static constexpr std::string_view kAlphabet[] = {"a\n", "b\n", "c\n", "d\n"};
  std::vector<std::string_view> lines(std::uniform_int_distribution<std::size_t>(0, max_lines)(random));
  for (auto& line : lines) line = kAlphabet[std::uniform_int_distribution<std::size_t>(0, 3)(random)];
  return lines;
}

TEST(DiffLines, GivesAShortestScriptThatRebuildsTheSide) {
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    const auto base = random_lines(random, 14);
    const auto side = random_lines(random, 14);
    const auto hunks = diff_lines(base, side);

    std::vector<std::string_view> rebuilt;
    std::size_t at = 0, changed = 0;
    for (std::size_t h = 0; h < hunks.size(); ++h) {
      const Hunk& hunk = hunks[h];
      // Adding both begins and both ends lets a pure insertion pass, such as 1, 1, 1, 2 with 2 <
      // 3, while a hunk empty on both sides fails.
      ASSERT_LT(hunk.base_begin + hunk.side_begin, hunk.base_end + hunk.side_end) << "an empty hunk";
      if (h > 0) {
        ASSERT_GT(hunk.base_begin, hunks[h - 1].base_end) << "hunks without an unchanged line between";
        ASSERT_GT(hunk.side_begin, hunks[h - 1].side_end);
      }
      rebuilt.insert(rebuilt.end(), base.begin() + at, base.begin() + hunk.base_begin);
      rebuilt.insert(rebuilt.end(), side.begin() + hunk.side_begin, side.begin() + hunk.side_end);
      at = hunk.base_end;
      changed += (hunk.base_end - hunk.base_begin) + (hunk.side_end - hunk.side_begin);
    }
    rebuilt.insert(rebuilt.end(), base.begin() + at, base.end());
    ASSERT_EQ(rebuilt, side);
    // Lines outside the common subsequence are each deleted or inserted: a base of 3 and a side of
    // 4 with 2 in common give 3 + 4 - 4 = 3 changes.
    ASSERT_EQ(changed, base.size() + side.size() - 2 * lcs_length(base, side));
  }
}

// Past the cost limit the script stays a valid one, only no longer the shortest.
TEST(DiffLines, RebuildsTheSideOfAWholesaleReorderingBeyondTheCostLimit) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(std::to_string(i) + "\n");
  // The views point into texts, so texts must not grow from here on: a reallocation would leave
  // them dangling.
  std::vector<std::string_view> base(texts.begin(), texts.end());
  std::vector<std::string_view> side(base.rbegin(), base.rend());
  for (std::size_t i = 0; i < side.size(); i += 7) std::swap(side[i], side[side.size() - 1 - i / 2]);
  const auto hunks = diff_lines(base, side);
  std::vector<std::string_view> rebuilt;
  std::size_t at = 0;
  for (const Hunk& hunk : hunks) {
    // Unlike the random test this allows adjacent hunks, but not overlapping ones, which would
    // make the copied range run backwards.
    ASSERT_GE(hunk.base_begin, at);
    rebuilt.insert(rebuilt.end(), base.begin() + at, base.begin() + hunk.base_begin);
    rebuilt.insert(rebuilt.end(), side.begin() + hunk.side_begin, side.begin() + hunk.side_end);
    at = hunk.base_end;
  }
  rebuilt.insert(rebuilt.end(), base.begin() + at, base.end());
  EXPECT_EQ(rebuilt, side);
}

TEST(DiffLines, MatchesTheCommonPrefixFirst) {
  const std::vector<std::string_view> base = {"a\n"};
  const std::vector<std::string_view> side = {"a\n", "a\n"};
  // The hunk 0, 0, 0, 1 would rebuild the side at the same cost; matching the prefix first puts
  // the insertion at the end.
  EXPECT_EQ(diff_lines(base, side), (std::vector<Hunk>{{1, 1, 1, 2}}));
}

TEST(DiffLines, TellsALastLineWithoutLineFeedFromOneWithIt) {
  const std::vector<std::string_view> base = {"a\n", "b"};
  const std::vector<std::string_view> side = {"a\n", "b\n"};
  EXPECT_EQ(diff_lines(base, side), (std::vector<Hunk>{{1, 2, 1, 2}}));
}

}  // namespace
}  // namespace tsl::sync
