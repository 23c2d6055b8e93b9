/*
 * Checks that remove_file_and_describe_error answers the text of the error it was given, whether
 * or not the deletion works.
 */
#include "base/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace tsl {
namespace {

class RemoveFileAndDescribeError : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tsl-files-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_F(RemoveFileAndDescribeError, DeletesTheFileAndAnswersTheErrorText) {
  const auto file = dir_ / "backup.tmp";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // call.
  std::ofstream(file) << "partial";
  const auto error = std::make_error_code(std::errc::no_space_on_device);

  EXPECT_EQ(remove_file_and_describe_error(file, error), error.message());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(RemoveFileAndDescribeError, AnswersTheTextWhenTheDeletionFails) {
  const auto error = std::make_error_code(std::errc::permission_denied);
  // gone.tmp was never created, so the deletion's own error must not replace the one passed in.
  EXPECT_EQ(remove_file_and_describe_error(dir_ / "gone.tmp", error), error.message());

  // A folder that is not empty cannot be removed as a file; the folder stays.
  const auto folder = dir_ / "busy";
  std::filesystem::create_directories(folder / "inner");
  EXPECT_EQ(remove_file_and_describe_error(folder, error), error.message());
  EXPECT_TRUE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace tsl
