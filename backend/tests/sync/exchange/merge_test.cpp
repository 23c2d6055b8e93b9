// The three-way merge of one field: its decision table, the insertion fallback, symmetry between
// the two devices, and agreement with `git merge-file` as an independent merge.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "sync/exchange/diff.h"
#include "sync/exchange/merge.h"

namespace tsl::sync {
namespace {

// Tests the merge at three depths: merge3 as a whole, the parts it can be judged by on their own
// (resolved_text and merge_parallel_insertions), and three_way_merge against an outside tool.
// Fixed rows and small calls pin single decisions, while two randomised tests take a base and two
// independent edits of it from an Editor. The generators have fixed seeds, and a failed round
// prints its inputs, so a failure can be replayed as a new table row.
struct Case {
  std::string_view name;
  // No base and an empty base are different inputs. Without one, two differing texts conflict;
  // with "" as base, "X\n" and "Y\n" count as two insertions and merge to "X\nY\n".
  std::optional<std::string_view> base;
  std::string_view ours;
  std::string_view theirs;
  MergeKind kind;
  std::string_view merged;  // for Merged
};

// A line written as a letter in the names stands for that letter and a line feed.
const Case kCases[] = {
    {"equal without base", std::nullopt, "x\n", "x\n", MergeKind::Same, ""},
    {"different without base", std::nullopt, "x\n", "y\n", MergeKind::Conflict, ""},
    {"equal with base", "a\n", "x\n", "x\n", MergeKind::Same, ""},
    {"only theirs changed", "a\n", "a\n", "b\n", MergeKind::TakeTheirs, ""},
    {"only ours changed", "a\n", "b\n", "a\n", MergeKind::KeepOurs, ""},
    {"changes apart", "a\nb\nc\nd\ne\n", "a\nB\nc\nd\ne\n", "a\nb\nc\nD\ne\n", MergeKind::Merged, "a\nB\nc\nD\ne\n"},
    {"same change and another", "a\nb\nc\nd\ne\n", "a\nX\nc\nY\ne\n", "a\nX\nc\nd\ne\n", MergeKind::Merged,
     "a\nX\nc\nY\ne\n"},
    {"touching changes", "a\nb\nc\n", "a\nB\nc\n", "a\nb\nC\n", MergeKind::Conflict, ""},
    {"overlapping changes", "a\nb\nc\n", "a\nX\nc\n", "a\nY\nc\n", MergeKind::Conflict, ""},
    {"a,X,b against a,Y,b", "a\nb\n", "a\nX\nb\n", "a\nY\nb\n", MergeKind::Merged, "a\nX\nY\nb\n"},
    {"a,Y,b against a,X,b", "a\nb\n", "a\nY\nb\n", "a\nX\nb\n", MergeKind::Merged, "a\nX\nY\nb\n"},
    {"inserted block without final line feed", "a\n", "a\nX\n", "a\nY", MergeKind::Conflict, ""},
    {"base line without line feed", "a", "a\nX\n", "a\nY\n", MergeKind::Conflict, ""},
    {"empty base, both blocks whole", "", "X\n", "Y\n", MergeKind::Merged, "X\nY\n"},
    {"empty base, one block not whole", "", "X", "Y\n", MergeKind::Conflict, ""},
    {"repeated line: a,a against a,Y", "a\n", "a\na\n", "a\nY\n", MergeKind::Merged, "a\nY\na\n"},
    {"insertions in front of the base", "z\n", "b\nz\n", "a\nz\n", MergeKind::Merged, "a\nb\nz\n"},
};

TEST(Merge3, DecidesEachCaseOfTheTable) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // merge3 takes the base last, while three_way_merge and merge_parallel_insertions take it
    // first. All are text arguments, so a swapped call can still compile.
    const MergeOutcome outcome = merge3(c.ours, c.theirs, c.base);
    EXPECT_EQ(outcome.kind, c.kind);
    if (c.kind == MergeKind::Merged) {
      EXPECT_EQ(outcome.text.view(), c.merged);
    }
  }
}

// "o" and "t" differ even for Same, which shows that ours is the side returned there. Conflict has
// no value at all, so a caller must handle nullopt before using the text.
TEST(ResolvedText, GivesTheValueEachOutcomeStandsFor) {
  EXPECT_EQ(resolved_text("o", "t", {MergeKind::Same, {}}), "o");
  EXPECT_EQ(resolved_text("o", "t", {MergeKind::KeepOurs, {}}), "o");
  EXPECT_EQ(resolved_text("o", "t", {MergeKind::TakeTheirs, {}}), "t");
  EXPECT_EQ(resolved_text("o", "t", {MergeKind::Merged, SecureString("m")}), "m");
  EXPECT_EQ(resolved_text("o", "t", {MergeKind::Conflict, {}}), std::nullopt);
}

// A position fits when both sides begin with the base lines before it and end with those after it.
// At 1, each side starts with a and ends with b, leaving X and Y to be placed between them. At 0,
// ours would have to end with a,b but ends with X,b; at 2 it would have to start with a,b but
// starts with a,X.
TEST(MergeParallelInsertions, TakesOnlyThePositionBothSidesFit) {
  const std::vector<std::string_view> base = {"a\n", "b\n"};
  const std::vector<std::string_view> ours = {"a\n", "X\n", "b\n"};
  const std::vector<std::string_view> theirs = {"a\n", "Y\n", "b\n"};
  EXPECT_EQ(merge_parallel_insertions(base, ours, theirs, 0), std::nullopt);
  EXPECT_EQ(merge_parallel_insertions(base, ours, theirs, 1)->view(), "a\nX\nY\nb\n");
  EXPECT_EQ(merge_parallel_insertions(base, ours, theirs, 2), std::nullopt);
  const std::vector<std::string_view> unchanged = {"a\n", "b\n"};
  EXPECT_EQ(merge_parallel_insertions(base, ours, unchanged, 1), std::nullopt) << "one side inserted nothing";
}

// Base lines and the edits of one side: kept, deleted, replaced or with lines added, drawn from
// `alphabet` (repeats likely) or fresh per side (every line distinct) when it is empty.
class Editor {
 public:
  // The generator is held by reference: it must outlive the Editor, and each draw moves it on, so
  // adding or reordering draws changes all later inputs of a test.
  Editor(std::mt19937& random, std::vector<std::string> alphabet) : random_(random), alphabet_(std::move(alphabet)) {}

  std::vector<std::string> base(std::size_t max_lines) {
    std::vector<std::string> lines(pick(max_lines));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The empty check has to come first, since size() - 1 would wrap around for an empty
      // alphabet. Numbering by index keeps the base lines distinct.
      lines[i] = alphabet_.empty() ? fmt::format("b{}\n", i) : alphabet_[pick(alphabet_.size() - 1)];
    }
    return lines;
  }

  std::vector<std::string> edit(const std::vector<std::string>& base, char tag) {
    std::vector<std::string> lines;
    for (const auto& line : base) {
      if (pick(9) < 2) add(lines, tag);
      // Ten equally likely rolls: 0 and 1 delete the line, 2 and 3 replace it, 4 to 9 keep it.
      const auto roll = pick(9);
      if (roll < 2) continue;
      lines.push_back(roll < 4 ? fresh(tag) : line);
    }
    // The loop only inserts in front of a line, so this is how lines get added at the end, or to
    // an empty base.
    if (pick(9) < 2) add(lines, tag);
    return lines;
  }

  // Joined; now and then without its final line feed.
  std::string text(const std::vector<std::string>& lines) {
    std::string joined;
    for (const auto& line : lines) joined += line;
    if (!joined.empty() && pick(7) == 0) joined.pop_back();
    return joined;
  }

 private:
  // Both ends are included: pick(9) has ten outcomes and pick(1) has two. Indexing therefore needs
  // size - 1.
  std::size_t pick(std::size_t max) { return std::uniform_int_distribution<std::size_t>(0, max)(random_); }
  std::string fresh(char tag) {
    // The counter is shared by both sides and never restarts, so "o0\n" and "t1\n" cannot meet
    // again, and the tags o and t keep them apart from the base's "b0\n".
    return alphabet_.empty() ? fmt::format("{}{}\n", tag, counter_++) : alphabet_[pick(alphabet_.size() - 1)];
  }
  void add(std::vector<std::string>& lines, char tag) {
    for (auto n = 1 + pick(1); n > 0; --n) lines.push_back(fresh(tag));
  }

  std::mt19937& random_;
  std::vector<std::string> alphabet_;
  int counter_ = 0;
};

// Same, Merged and Conflict name no side, so they must come out equal in both directions.
MergeKind mirrored(MergeKind kind) {
  if (kind == MergeKind::TakeTheirs) return MergeKind::KeepOurs;
  if (kind == MergeKind::KeepOurs) return MergeKind::TakeTheirs;
  return kind;
}

TEST(Merge3, SwappingOursAndTheirsMirrorsTheOutcomeAndKeepsTheText) {
  std::mt19937 random(77);
  // Few lines make repeats common. The last entry has no line feed, so it runs into whatever
  // follows: "a" and "b\n" join to the single line "ab\n".
  Editor editor(random, {"a\n", "b\n", "c\n", "\n", "a"});
  for (int round = 0; round < 5000; ++round) {
    const auto base_lines = editor.base(10);
    const std::string base = editor.text(base_lines);
    const std::string ours = editor.text(editor.edit(base_lines, 'o'));
    const std::string theirs = editor.text(editor.edit(base_lines, 't'));
    const auto forward = merge3(ours, theirs, base);
    const auto backward = merge3(theirs, ours, base);
    ASSERT_EQ(backward.kind, mirrored(forward.kind)) << base << "|" << ours << "|" << theirs;
    // Each device calls its own text ours, so a result that depended on the side would leave the
    // two with different texts after a merge.
    ASSERT_EQ(backward.text.view(), forward.text.view()) << base << "|" << ours << "|" << theirs;
  }
}

// `git merge-file -p ours base theirs` in `dir`: the merged text, or none when it reports conflicts.
std::optional<std::string> git_merge(const tsl::testing::TempDir& dir, const std::string& base,
                                     const std::string& ours, const std::string& theirs) {
  // The temporary stream closes at the end of its statement, so each file is complete before git
  // reads it.
  for (const auto& [name, text] : {std::pair{"base", &base}, {"ours", &ours}, {"theirs", &theirs}}) {
    std::ofstream(dir / name, std::ios::binary) << *text;
  }
  const std::string command = fmt::format("cd '{}' && git merge-file -p ours base theirs 2>/dev/null", dir.path().string());
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char chunk[4096];
  // Read to the end before pclose, or git could block on a full pipe while being waited for.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status));
  const int conflicts = WEXITSTATUS(status);
  // The exit code is the number of conflicts, far below 127 for bases of at most twelve lines. A
  // shell that finds no command exits with 127, and git's own errors come out as 255.
  EXPECT_LT(conflicts, 127) << "git merge-file failed";
  if (conflicts != 0) return std::nullopt;
  return out;
}

TEST(ThreeWayMerge, AgreesWithGitMergeFileOnDistinctLines) {
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is needed for this check";
  tsl::testing::TempDir dir;
  std::mt19937 random(2024);
  // An empty alphabet makes the lines distinct. With repeated lines, two correct diffs may align
  // them differently and then disagree on the merge.
  Editor editor(random, {});
  int conflicts = 0;
  for (int round = 0; round < 400; ++round) {
    const auto base_lines = editor.base(12);
    const std::string base = editor.text(base_lines);
    const std::string ours = editor.text(editor.edit(base_lines, 'o'));
    const std::string theirs = editor.text(editor.edit(base_lines, 't'));
    const auto ours_lines = split_lines(ours), theirs_lines = split_lines(theirs), base_split = split_lines(base);
    // Called directly because merge3 also merges parallel insertions: it joins a,X,b and a,Y,b,
    // where git reports a conflict.
    const auto merged = three_way_merge(base_split, ours_lines, theirs_lines);
    const auto expected = git_merge(dir, base, ours, theirs);
    const std::string inputs = fmt::format("base:\n{}\nours:\n{}\ntheirs:\n{}", base, ours, theirs);
    ASSERT_EQ(merged.has_value(), expected.has_value()) << inputs;
    if (merged) {
      ASSERT_EQ(merged->view(), *expected) << inputs;
    }
    conflicts += merged ? 0 : 1;
  }
  // Both verdicts must have been exercised for the agreement to mean anything.
  EXPECT_GT(conflicts, 40);
  // With the bound above, at least 41 of the 400 rounds must conflict and at least 41 must merge.
  EXPECT_LT(conflicts, 360);
}

}  // namespace
}  // namespace tsl::sync
