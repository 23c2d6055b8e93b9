/*
 * Runs FolderSource against real temporary folders, since links, pipes, permissions and odd file
 * names need a real file system. Most tests build a tree with write or make_fixture, list it
 * through walk, and read single files through read_file. Several change the tree between the walk
 * and the read, because a listed path may have become something else by the time it is read. The
 * helpers turn results into plain maps and strings, so that one comparison covers both success and
 * failure.
 */
#include "import/source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "support/temp_dir.h"

namespace tsl::import_ {
namespace {

namespace fs = std::filesystem;
using testing::make_fixture;

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so the
// bytes are flushed and the file closed before the next statement looks at the tree.
void write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Path to (size, folder) of every listed entry.
std::map<std::string, std::pair<std::uint64_t, bool>> listing(const ImportSource& source) {
  auto entries = source.walk();
  EXPECT_TRUE(entries) << entries.error();
  std::map<std::string, std::pair<std::uint64_t, bool>> listed;
  if (!entries) return listed;
  for (const WalkEntry& entry : *entries) {
    EXPECT_TRUE(entry.modified.has_value()) << entry.path;
    // A map would silently hide a path that is listed twice, so a failed insert counts as a test
    // failure.
    EXPECT_TRUE(listed.emplace(entry.path, std::pair(entry.size, entry.is_folder)).second) << entry.path;
  }
  return listed;
}

// Folds a failure into the returned text with an "error: " prefix, so tests compare contents and
// messages the same way. The default limit of 1 MiB is far above the size of the files written
// here.
std::string read_text(const ImportSource& source, std::string_view path, std::uint64_t limit = 1 << 20) {
  auto bytes = source.read_file(path, limit);
  if (!bytes) return "error: " + bytes.error();
  return std::string(bytes->text());
}

TEST(FolderSource, WalkListsEverythingButDotNamesAndLinks) {
  tsl::testing::TempDir dir;
  const fs::path root = dir / "Research Vault";
  make_fixture(root, "obsidian");
  write(root / "notes.old.md", "x");
  write(root / ".md", "hidden");
  write(root / "Daily" / ".DS_Store", "junk");
  fs::create_directory_symlink(root / "Daily", root / "Daily link");
  fs::create_symlink(root / "Welcome.md", root / "Welcome link.md");
  const FolderSource source(root);

  const auto listed = listing(source);
  std::vector<std::string> paths;
  for (const auto& [path, entry] : listed) paths.push_back(path);
  // The map sorts by byte value, which puts capitals before small letters, so Welcome.md precedes
  // attachments. The dots inside notes.old.md do not hide it; a leading dot does, even in .md.
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "Areas", "Areas/Meeting.md", "Daily", "Daily/2024-01-05.md", "Daily/2024-01-06.md", "Dir",
                       "Dir/Note.md", "My Note.md", "Other.md", "Projects", "Projects/Alpha.md",
                       "Projects/Meeting.md", "Projects/Projects.md", "Welcome.md", "attachments",
                       "attachments/Pasted image 20240105143012.png", "attachments/diagram.svg",
                       "attachments/report.pdf", "notes.old.md"}));
  // Folders are listed with size 0.
  EXPECT_EQ(listed.at("Areas"), (std::pair<std::uint64_t, bool>(0, true)));
  EXPECT_EQ(listed.at("notes.old.md"), (std::pair<std::uint64_t, bool>(1, false)));
  EXPECT_TRUE(source.looks_like_obsidian());
  EXPECT_EQ(source.source_name(), "Research Vault");
  EXPECT_EQ(source.source_display(), root.string());
}

TEST(FolderSource, WalkIsDepthFirstMostRecentFolderFirst) {
  tsl::testing::TempDir dir;
  write(dir / "a" / "b" / "c.md", "");
  write(dir / "a" / "d.md", "");
  auto entries = FolderSource(dir.path()).walk();
  ASSERT_TRUE(entries) << entries.error();
  std::vector<std::string> order;
  for (const WalkEntry& entry : *entries) order.push_back(entry.path);
  // Within a folder the order is the file system's; a folder's entries follow its parent's.
  auto at = [&](std::string_view path) { return std::ranges::find(order, path) - order.begin(); };
  EXPECT_LT(at("a"), at("a/b"));
  // The rest of a is listed before the walk goes down into a/b, so d.md comes before c.md although
  // it lies beside the folder b. The four entries are a, a/b, a/d.md and a/b/c.md.
  EXPECT_LT(at("a/d.md"), at("a/b/c.md"));
  EXPECT_EQ(order.size(), 4u);
}

TEST(FolderSource, AnEmptyFolderListsNothingAndAFileNamedObsidianIsNoVault) {
  tsl::testing::TempDir dir;
  EXPECT_TRUE(listing(FolderSource(dir.path())).empty());
  // A plain file of this name must neither mark the folder as a vault nor show up in the listing.
  write(dir / ".obsidian", "not a folder");
  EXPECT_FALSE(FolderSource(dir.path()).looks_like_obsidian());
  EXPECT_TRUE(listing(FolderSource(dir.path())).empty());
}

TEST(FolderSource, SourceNameIsTheLastComponentOrTheWholePath) {
  EXPECT_EQ(FolderSource("/home/user/Notes").source_name(), "Notes");
  EXPECT_EQ(FolderSource("/home/user/Notes/").source_name(), "Notes");
  EXPECT_EQ(FolderSource("/").source_name(), "/");
  // The display text keeps the trailing slash that the name drops.
  EXPECT_EQ(FolderSource("/home/user/Notes/").source_display(), "/home/user/Notes/");
}

TEST(FolderSource, ReadRefusesPathsThatLeaveTheFolder) {
  tsl::testing::TempDir dir;
  write(dir / "a.md", "A");
  write(dir / "a..b.md", "AB");
  write(dir / "sub" / "b.md", "B");
  const FolderSource source(dir.path());
  // Empty paths, absolute paths, empty components and any ".." component are refused by their
  // form: sub/../a.md is refused though it would end up inside the folder, and a//b.md though no
  // such file exists. Single dots pass, and so do two dots within a name, as in a..b.md.
  for (std::string_view refused : {"", "/a.md", "a//b.md", "a/", "../x.md", "sub/../a.md", "..", "sub/.."}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(read_text(source, refused),
              "error: Refusing to read outside the chosen folder: " + std::string(refused));
  }
  EXPECT_EQ(read_text(source, "./a.md"), "A");
  EXPECT_EQ(read_text(source, "a..b.md"), "AB");
  EXPECT_EQ(read_text(source, "sub/./b.md"), "B");
}

TEST(FolderSource, ReadNeverFollowsALinkAtAnyComponent) {
  tsl::testing::TempDir dir;
  const fs::path root = dir / "picked";
  write(root / "note.md", "inside");
  write(root / "sub" / "image.png", "inside");
  write(dir / "secret.txt", "outside");
  const FolderSource source(root);
  // The entries are note.md, sub and sub/image.png.
  ASSERT_EQ(listing(source).size(), 3u);

  // The walk saw plain files; then each is swapped for a link that leads out of the folder.
  fs::remove(root / "note.md");
  fs::create_symlink(dir / "secret.txt", root / "note.md");
  fs::remove_all(root / "sub");
  fs::create_directory_symlink(dir.path(), root / "sub");
  // Gives the swapped sub link a real target, so a read that followed it would return "outside"
  // instead of failing for want of a file.
  write(dir / "image.png", "outside");
  EXPECT_EQ(read_text(source, "note.md"), "error: Refusing to read outside the chosen folder: note.md");
  EXPECT_EQ(read_text(source, "sub/image.png"), "error: Refusing to read outside the chosen folder: sub/image.png");
}

TEST(FolderSource, ReadStopsOneByteAfterTheLimit) {
  tsl::testing::TempDir dir;
  write(dir / "ten.bin", "0123456789");
  const FolderSource source(dir.path());
  EXPECT_EQ(read_text(source, "ten.bin", 10), "0123456789");
  // The one extra byte lets a caller tell a file over the limit from one exactly at it: ten bytes
  // under a limit of 4 come back as five, while under a limit of 10 they come back as ten.
  EXPECT_EQ(read_text(source, "ten.bin", 4), "01234");
  EXPECT_EQ(read_text(source, "ten.bin", 0), "0");
}

TEST(FolderSource, ReadFailuresNameTheFullPath) {
  tsl::testing::TempDir dir;
  write(dir / "gone" / "a.md", "");
  // A pipe is listed like a file, but reading must report it. Opening a pipe that has no writer
  // normally blocks, so a careless read would hang here.
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0600), 0);
  const FolderSource source(dir.path());
  ASSERT_EQ(listing(source).size(), 3u);
  fs::remove_all(dir / "gone");
  EXPECT_EQ(read_text(source, "gone/a.md"),
            "error: Cannot read " + (dir / "gone/a.md").string() + ": No such file or directory");
  EXPECT_EQ(read_text(source, "pipe.md"), "error: Cannot read " + (dir / "pipe.md").string() + ": not a regular file");
}

TEST(FolderSource, NamesThatAreNotUnicodeAreListedLossily) {
  tsl::testing::TempDir dir;
  write(dir / "caf\xe9.md", "x");
  const FolderSource source(dir.path());
  const auto listed = listing(source);
  ASSERT_EQ(listed.size(), 1u);
  // The single byte e9 is not valid UTF-8 and is replaced by U+FFFD. That cannot be turned back
  // into the name on disk, so reading the listed path finds no file.
  EXPECT_EQ(listed.begin()->first, "caf\xef\xbf\xbd.md");
  EXPECT_EQ(read_text(source, "caf\xef\xbf\xbd.md"),
            "error: Cannot read " + (dir / "caf\xef\xbf\xbd.md").string() + ": No such file or directory");
}

TEST(FolderSource, AnUnreadableFolderEndsTheWalk) {
  // Root can read a folder whatever its mode, so the walk would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  tsl::testing::TempDir dir;
  write(dir / "locked" / "a.md", "");
  fs::permissions(dir / "locked", fs::perms::none);
  auto entries = FolderSource(dir.path()).walk();
  // Restored before the assertions, which may return early, so that the temporary folder can be
  // cleaned up.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error(), "Cannot read " + (dir / "locked").string() + ": Permission denied");
}

}  // namespace
}  // namespace tsl::import_
