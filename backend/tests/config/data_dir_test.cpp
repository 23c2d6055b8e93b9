/*
 * Checks how the data folder is chosen: from the command line, from the process-wide override, and
 * from XDG_DATA_HOME or HOME when the default folder is resolved and created. Command-line parsing
 * runs from a table, while the default folder is really created on disk and its permission bits
 * are read back. The environment belongs to the whole process, so a fixture saves both variables
 * before a test changes them and restores them afterwards.
 */
#include "config/data_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tsl::config {
namespace {

using tsl::testing::TempDir;

unsigned mode_of(const std::filesystem::path& path) {
  // The result of stat is not checked, but the zeroed struct makes a failed call read as mode 0,
  // which cannot pass for 0700.
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask drops the file type, so a directory's 040700 compares as 0700.
  return st.st_mode & 0777;
}

struct ArgumentCase {
  std::vector<std::string> arguments;  // the program's name first
  // No value means no folder was named, while an empty string is a folder given as empty.
  std::optional<std::string> folder;
};

const ArgumentCase kArgumentCases[] = {
    {{"tessaline"}, std::nullopt},
    {{"tessaline", "--data-dir=/srv/notes"}, "/srv/notes"},
    {{"tessaline", "--data-dir", "/srv/notes"}, "/srv/notes"},
    {{"tessaline", "--data-dir="}, ""},
    {{"tessaline", "--data-dir=a=b"}, "a=b"},
    {{"tessaline", "--automation", "--data-dir", "rel/dir", "--data-dir=/later"}, "rel/dir"},
    // The first "--data-dir" decides even when it gives nothing.
    {{"tessaline", "--data-dir", "-x", "--data-dir=/later"}, std::nullopt},
    {{"tessaline", "--data-dir", "", "--data-dir=/later"}, std::nullopt},
    {{"tessaline", "--data-dir"}, std::nullopt},
    {{"tessaline", "--data-dir=/first", "--data-dir=/second"}, "/first"},
    // The program's own name is never an argument, and look-alikes are passed over.
    {{"--data-dir=/program"}, std::nullopt},
    {{"tessaline", "--data-directory=/x", "-data-dir=/y", "--DATA-DIR=/z"}, std::nullopt},
    {{"tessaline", "--data-dirx", "/x"}, std::nullopt},
};

TEST(DataDirFromArguments, FollowsTheFirstDataDirArgument) {
  for (const auto& c : kArgumentCases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    auto folder = data_dir_from_arguments(c.arguments);
    // Presence is compared first and fatally, so both optionals hold a value inside the branch
    // below.
    ASSERT_EQ(folder.has_value(), c.folder.has_value());
    if (folder) {
      EXPECT_EQ(folder->string(), *c.folder);
    }
  }
}

TEST(DataDirOverride, ThisTestRunNamesNoFolder) { EXPECT_EQ(data_dir_override(), std::nullopt); }

class AppDataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* value = ::getenv(name);
      // The value is copied because a later setenv may invalidate getenv's pointer. An unset
      // variable stays distinct from an empty one, so TearDown knows to unset it.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(AppDataDirTest, IsCreatedPrivateUnderXdgDataHomeWithItsParents) {
  ::setenv("XDG_DATA_HOME", (dir_ / "a/b").c_str(), 1);
  auto folder = app_data_dir();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, dir_ / "a/b/app.tessaline");
  EXPECT_TRUE(std::filesystem::is_directory(*folder));
  // The missing parents must be as private as the last folder.
  for (const char* made : {"a", "a/b", "a/b/app.tessaline"}) EXPECT_EQ(mode_of(dir_ / made), 0700u) << made;
  // Resolving again finds it in place.
  EXPECT_EQ(app_data_dir().value(), *folder);
}

TEST_F(AppDataDirTest, FallsBackToTheHomeFolderWithoutAnAbsoluteXdgDataHome) {
  ::setenv("HOME", dir_.path().c_str(), 1);
  // Empty and relative values must count as unset.
  for (const char* xdg : {"", "relative/data"}) {
    SCOPED_TRACE(xdg);
    ::setenv("XDG_DATA_HOME", xdg, 1);
    EXPECT_EQ(app_data_dir().value(), dir_ / ".local/share/app.tessaline");
  }
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(app_data_dir().value(), dir_ / ".local/share/app.tessaline");
}

// With a regular file as the parent, creating the folder fails with ENOTDIR, whose system text is
// expected unchanged.
TEST_F(AppDataDirTest, AFileInTheWayIsTheFileSystemsError) {
  std::ofstream(dir_ / "taken") << "x";
  ::setenv("XDG_DATA_HOME", (dir_ / "taken").c_str(), 1);
  auto folder = app_data_dir();
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Not a directory");
}

TEST(CreatePrivateFolders, KeepsAnExistingFolderAsItIs) {
  TempDir dir;
  std::filesystem::create_directory(dir / "open");
  // Set explicitly, since the umask shapes the mode create_directory gives.
  std::filesystem::permissions(dir / "open", std::filesystem::perms(0755));
  ASSERT_TRUE(create_private_folders(dir / "open/inner"));
  EXPECT_EQ(mode_of(dir / "open"), 0755u);
  EXPECT_EQ(mode_of(dir / "open/inner"), 0700u);
}

}  // namespace
}  // namespace tsl::config
