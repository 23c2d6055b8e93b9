// The appearance file carried between the page and a file picked in a scripted dialog.
#include "appearance/appearance.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tsl::appearance {
namespace {

namespace fs = std::filesystem;
using tsl::testing::TempDir;

using Choice = Result<std::optional<fs::path>>;

// What the dialog was shown: its filter and, for saving, the suggested name.
struct Shown {
  // Empty until the picker is called, so a set filter also proves that the dialog was opened.
  std::optional<FileFilter> filter;
  // Only the save picker fills this; it stays empty after an import.
  std::optional<std::string> suggested;
};

// Stands in for the dialog: it records the filter and answers with the choice fixed in advance.
// Shown is shared because the picker is handed over to the code under test while the test still
// reads the record afterwards.
OpenFilePicker open_picker(Choice choice, std::shared_ptr<Shown> shown) {
  return [choice = std::move(choice), shown = std::move(shown)](const FileFilter& filter) {
    shown->filter = filter;
    return choice;
  };
}

SaveFilePicker save_picker(Choice choice, std::shared_ptr<Shown> shown) {
  return [choice = std::move(choice), shown = std::move(shown)](const FileFilter& filter, std::string_view name) {
    shown->filter = filter;
    // Copied into a string because the view is only sure to be valid during the call.
    shown->suggested = std::string(name);
    return choice;
  };
}

// Together with closed() and fail(), this gives the three outcomes of a dialog: a path, an empty
// optional when it was dismissed, and an error when the choice cannot be used.
Choice pick(const fs::path& path) { return std::optional<fs::path>(path); }
Choice closed() { return std::optional<fs::path>(); }

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& path) {
  const std::vector<char> bytes = tsl::testing::file_bytes(path);
  return {bytes.begin(), bytes.end()};
}

void expect_appearance_filter(const Shown& shown) {
  ASSERT_TRUE(shown.filter.has_value());
  EXPECT_EQ(shown.filter->name, "Appearance");
  EXPECT_EQ(shown.filter->extensions, std::vector<std::string>{"json"});
}

TEST(ImportAppearance, ReadsUpTo1024KiBAndNamesTheSizeOfALargerFile) {
  TempDir dir;
  struct Case {
    std::size_t size;
    std::optional<std::string_view> error;
  };
  // The limit is inclusive: 1024 × 1024 = 1,048,576 bytes pass and one more fails. The message
  // gives whole KiB rounded down, so 1,048,577 bytes is also named as 1024 KiB.
  const Case cases[] = {
      {0, std::nullopt},
      {1'048'576, std::nullopt},
      {1'048'577, "Appearance file is too large (1024 KiB); the limit is 1024 KiB"},
      {2'097'152, "Appearance file is too large (2048 KiB); the limit is 1024 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path file = dir / "appearance.json";
    // A run of x is not JSON, and at 0 bytes there is no text at all, yet both are accepted:
    // importing checks size and encoding and leaves the meaning to its caller.
    const std::string content(c.size, 'x');
    write_file(file, content);
    auto shown = std::make_shared<Shown>();
    auto read = import_appearance_settings(open_picker(pick(file), shown));
    expect_appearance_filter(*shown);
    EXPECT_FALSE(shown->suggested.has_value());
    if (c.error) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), *c.error);
    } else {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*read, content);
    }
  }
}

TEST(ImportAppearance, AnswersTheTextUnchangedOrWhyItCannot) {
  TempDir dir;
  // C3 A9 is one accented letter in UTF-8, so the text proves that multi-byte characters and line
  // breaks come back untouched.
  const std::string text = "{\n  \"version\": 1,\n  \"customCss\": \"h1 { color: #c00 } /* \xC3\xA9 */\"\n}";
  write_file(dir / "good.json", text);
  // The same letter as a single Latin-1 byte, which is not valid UTF-8.
  write_file(dir / "latin1.json", "{\"customCss\": \"\xE9\"}");
  fs::create_directory(dir / "folder.json");
  struct Case {
    std::string_view what;
    Choice choice;
    std::string answer;
  };
  // Dismissing the dialog is answered as the error CANCELLED, so a caller sees it on the same path
  // as real failures. A picker's own error passes through unchanged.
  const Case cases[] = {
      {"utf-8", pick(dir / "good.json"), "ok:" + text},
      {"not utf-8", pick(dir / "latin1.json"), "error:stream did not contain valid UTF-8"},
      {"missing", pick(dir / "gone.json"), "error:No such file or directory"},
      {"folder", pick(dir / "folder.json"), "error:Is a directory"},
      {"closed", closed(), "error:CANCELLED"},
      {"not a path", fail("the choice is not a local file"), "error:the choice is not a local file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = import_appearance_settings(open_picker(c.choice, std::make_shared<Shown>()));
    // Success and failure are folded into one prefixed string, so a text that happened to equal an
    // error message could not pass for it.
    EXPECT_EQ(read ? "ok:" + *read : "error:" + read.error(), c.answer);
  }
}

TEST(ExportAppearance, WritesTheContentInPlaceOfWhatTheFileHeld) {
  TempDir dir;
  const fs::path file = dir / "mine.json";
  // Far longer than the new content, so a write that did not shorten the file would leave a tail
  // of o behind.
  write_file(file, std::string(4096, 'o'));
  auto shown = std::make_shared<Shown>();
  const std::string content = "{\n  \"version\": 1,\n  \"uiScale\": 110\n}";
  auto wrote = export_appearance_settings(save_picker(pick(file), shown), content);
  ASSERT_TRUE(wrote) << wrote.error();
  EXPECT_EQ(read_file(file), content);
  expect_appearance_filter(*shown);
  EXPECT_EQ(shown->suggested, "appearance.json");

  // Empty content is still a valid export: it creates the file with 0 bytes.
  auto fresh = export_appearance_settings(save_picker(pick(dir / "new.json"), shown), "");
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_TRUE(fs::exists(dir / "new.json"));
  EXPECT_EQ(fs::file_size(dir / "new.json"), 0u);
}

TEST(ExportAppearance, AFailedChoiceOrWriteIsAnsweredAndAClosedDialogTouchesNoFile) {
  TempDir dir;
  write_file(dir / "kept.json", "kept");
  struct Case {
    std::string_view what;
    Choice choice;
    std::string_view error;
  };
  // The missing folder is not created on the way, and a folder chosen as the target is refused.
  const Case cases[] = {
      {"closed", closed(), "CANCELLED"},
      {"not a path", fail("the choice is not a local file"), "the choice is not a local file"},
      {"no such folder", pick(dir / "missing" / "a.json"), "No such file or directory"},
      {"folder", pick(dir.path()), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto wrote = export_appearance_settings(save_picker(c.choice, std::make_shared<Shown>()), "{}");
    ASSERT_FALSE(wrote);
    EXPECT_EQ(wrote.error(), c.error);
  }
  // All four cases have run by now. The listing must hold kept.json alone, so no attempt left a
  // partial file or a new folder.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<fs::path>{dir / "kept.json"});
  EXPECT_EQ(read_file(dir / "kept.json"), "kept");

  auto cancelled = import_appearance_settings(open_picker(closed(), std::make_shared<Shown>()));
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), "CANCELLED");
}

}  // namespace
}  // namespace tsl::appearance
