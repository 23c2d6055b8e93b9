/*
 * Checks the path helpers: comparing two paths by text or by the file behind them, turning a path
 * into valid text, and making a file stem from a vault's name.
 */
#include "fixture.h"

namespace tsl::vault_files::testing {
namespace {

TEST(SamePath, ComparesComponentsWithoutTheDisk) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool same;
  };
  // Doubled slashes, a trailing slash and an inner "." drop out. A leading "." counts, and ".." is
  // not resolved, since what it leads to can depend on links on the disk.
  constexpr Case kCases[] = {
      {"/data/work.vault", "/data/work.vault", true},
      {"/data/work.vault", "/data//work.vault", true},
      {"/data/work.vault", "/data/work.vault/", true},
      {"/data/work.vault", "/data/./work.vault", true},
      {"/data/work.vault", "/data/Work.vault", false},
      {"/data/work.vault", "data/work.vault", false},
      {"/data/work.vault", "/data/x/../work.vault", false},
      {"./work.vault", "work.vault", false},
      {"", "", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    EXPECT_EQ(same_path(c.a, c.b), c.same);
    // The order of the arguments must not matter.
    EXPECT_EQ(same_path(c.b, c.a), c.same);
  }
}

// The two separate files hold the same "x", so equal content is not enough; a missing file answers
// false.
TEST(SameFile, SeesThroughLinksAndSpellings) {
  TempDir dir;
  std::ofstream(dir / "v.vault") << "x";
  std::ofstream(dir / "other.vault") << "x";
  std::filesystem::create_symlink(dir / "v.vault", dir / "link.vault");
  std::filesystem::create_hard_link(dir / "v.vault", dir / "hard.vault");
  EXPECT_TRUE(same_file(dir / "v.vault", dir / "link.vault"));
  EXPECT_TRUE(same_file(dir / "v.vault", dir / "hard.vault"));
  EXPECT_FALSE(same_file(dir / "v.vault", dir / "other.vault"));
  EXPECT_FALSE(same_file(dir / "v.vault", dir / "missing.vault"));
}

TEST(PathText, ReplacesBytesThatAreNotText) {
  EXPECT_EQ(path_text("/tmp/caf\xc3\xa9.vault"), "/tmp/caf\xc3\xa9.vault");
  // The byte ff cannot occur in UTF-8, so it becomes the replacement character, written as ef bf
  // bd.
  EXPECT_EQ(path_text("/tmp/bad\xff.vault"), "/tmp/bad\xef\xbf\xbd.vault");
}

TEST(VaultFileStem, KeepsLettersDigitsSpaceDashUnderscoreAndTrims) {
  struct Case {
    std::string_view name;
    std::string_view stem;
  };
  // The wide space U+3000 becomes an underscore and is kept at the front, while plain spaces are
  // trimmed. Letters and digits of other scripts stay.
  constexpr Case kCases[] = {
      {"Work", "Work"},
      {"a:b/c", "a_b_c"},
      {"x.vault", "x_vault"},
      {"  Notes 2024 ", "Notes 2024"},
      {"\u3000Ωmega-1_", "_Ωmega-1_"},
      {"Ünïcode ٣", "Ünïcode ٣"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vault_file_stem(c.name), c.stem);
  }
  std::string fallback = vault_file_stem("    ");
  ASSERT_TRUE(fallback.starts_with("vault-")) << fallback;
  // Skips the six characters of "vault-"; what follows must be a number too large for 32 bits.
  EXPECT_GT(std::stoull(fallback.substr(6)), 1'600'000'000'000ull);
}

}  // namespace
}  // namespace tsl::vault_files::testing
