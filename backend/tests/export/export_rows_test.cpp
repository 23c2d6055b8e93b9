// The Markdown export row through the dispatcher, with the folder dialog answered by the test.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "notes/fixture.h"
#include "support/dispatch_harness.h"

#include "dispatch/dispatcher.h"
#include "export/export_rows.h"

namespace tsl::export_ {
namespace {

namespace fs = std::filesystem;
using notes::testing::id_of;
using notes::testing::note_meta;
using dispatch::testing::call;

// The dispatcher in each test gets a table filled by add_export_rows alone, so export_markdown is
// answered by the code under test and by no other row.
std::vector<dispatch::Command> rows(const dispatch::Platform& platform) {
  std::vector<dispatch::Command> table;
  add_export_rows(table, platform);
  return table;
}

class ExportRowsTest : public notes::testing::NotesTest {
 protected:
  ExportRowsTest() { install(); }

  // Builds a new dispatcher over the same state on each call, so what carries over between calls
  // is the vault and the disk. The choice plays the user's answer to the dialog: nullopt for a
  // cancelled one, a path for a picked folder.
  std::string exported(std::optional<fs::path> choice) {
    dispatch::Platform platform;
    platform.pick_export_folder = [choice] { return Result<std::optional<fs::path>>(choice); };
    dispatch::Dispatcher dispatcher(state(), rows(platform));
    return call(dispatcher, "export_markdown");
  }
};

TEST_F(ExportRowsTest, AnswersTheSummaryOrCancelled) {
  put_note(id_of(1), note_meta("Note"), "text");
  EXPECT_EQ(exported(std::nullopt), "error:CANCELLED");
  const fs::path out = dir_ / "out";
  fs::create_directory(out);
  EXPECT_EQ(exported(out), fmt::format(R"(ok:{{"root":"{}","notes":1,"attachments":0}})", out.string()));
  EXPECT_TRUE(fs::exists(out / "Note.md"));
  // The same folder now holds the Note.md of the export above, so it is refused, while the same
  // call on the empty folder succeeded.
  EXPECT_EQ(exported(out), "error:The chosen folder is not empty — pick or create an empty one.");
}

TEST_F(ExportRowsTest, WithoutAFolderDialogSaysSo) {
  dispatch::Dispatcher dispatcher(state(), rows({}));
  EXPECT_EQ(call(dispatcher, "export_markdown"), "error:No file dialog is available");
}

}  // namespace
}  // namespace tsl::export_
