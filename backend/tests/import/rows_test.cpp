// The import rows through the dispatcher: arguments, the dialog, and the answers' JSON.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "dispatch/dispatcher.h"
#include "support/dispatch_harness.h"
#include "support/temp_dir.h"
#include "vault/vault.h"

namespace tsl::import_ {
namespace {

namespace fs = std::filesystem;
using app::command_table;
using dispatch::Dispatcher;
using dispatch::Platform;
using dispatch::testing::call;

class ImportRowsTest : public ::testing::Test {
 protected:
  // Puts a fresh vault into the state, as the commands need an open one, then lays out the folder
  // that the dialog will pick.
  ImportRowsTest() : state_(dir_ / "a.vault", dir_ / "config.json") {
    *lock_named(state_.vault).value() = std::move(vault::create_vault(dir_ / "a.vault", std::nullopt, std::nullopt).value());
    fs::create_directories(dir_ / "Notes" / "Sub");
    // The stream is a temporary, so the file is closed and written out by the end of this
    // statement.
    std::ofstream(dir_ / "Notes" / "Sub" / "a.md") << "# A\n";
  }

  Platform with_dialog() {
    Platform platform;
    platform.pick_import_folder = [this]() -> Result<std::optional<fs::path>> {
      ++dialogs_;
      return std::optional(dir_ / "Notes");
    };
    return platform;
  }

  // Declared before state_, which is built from its paths; the folder is then also removed after
  // the state is gone.
  tsl::testing::TempDir dir_;
  AppState state_;
  int dialogs_ = 0;
};

TEST_F(ImportRowsTest, ArgumentsAndTheFormatAreCheckedBeforeTheDialog) {
  Dispatcher dispatcher(state_, command_table(with_dialog()));
  EXPECT_EQ(call(dispatcher, "import_pick_source"),
            "error:invalid args `format` for command `import_pick_source`: command import_pick_source missing "
            "required key format");
  // The name is refused for its capital letter, and the dialog count below shows that nobody was
  // asked for a folder.
  EXPECT_EQ(call(dispatcher, "import_pick_source", R"({"format":"Plain"})"), "error:Unknown import format: Plain");
  EXPECT_EQ(dialogs_, 0);
  // No import is pending here either, yet the error is about the options: arguments are decoded
  // before the session is looked at.
  const std::string half = call(dispatcher, "import_preview", R"({"options":{"stripNumericPrefixes":true,"dropComments":false}})");
  EXPECT_TRUE(half.starts_with("error:invalid args `options` for command `import_preview`: missing field `frontmatterTitle`"))
      << half;
  // An empty plan is valid as JSON, so this fails for want of a pick. Cancel and progress don't
  // need one and answer calmly.
  EXPECT_EQ(call(dispatcher, "import_commit", R"({"plan":{}})"), "error:No import in progress");
  EXPECT_EQ(call(dispatcher, "import_cancel"), "ok:null");
  EXPECT_EQ(call(dispatcher, "import_progress"), R"(ok:{"phase":"","done":0,"total":0})");

  // A default platform has no dialog function. The format must be valid here, or its error would
  // come first.
  Dispatcher without(state_, command_table());
  EXPECT_EQ(call(without, "import_pick_source", R"({"format":"plain"})"), "error:No file dialog is available");
}

TEST_F(ImportRowsTest, APickPreviewsAndACommitAnswersItsResult) {
  Dispatcher dispatcher(state_, command_table(with_dialog()));
  // The title "a" comes from the file name, not from the heading in the text. Sub and a.md make
  // the two notes.
  EXPECT_EQ(call(dispatcher, "import_pick_source", R"({"format":"plain"})"),
            R"(ok:{"sourceName":"Notes","sourceDisplay":")" + (dir_ / "Notes").string() +
                R"(","profile":"plain","roots":[{"key":0,"title":"Sub","source":"Sub/","hasContent":false,)"
                R"("imageCount":0,"children":[{"key":1,"title":"a","source":"Sub/a.md","hasContent":true,)"
                R"("imageCount":0,"children":[]}]}],"counts":{"notes":2,"images":0,"imageBytes":0,"tags":0,)"
                R"("newTags":0,"warnings":0},"warnings":[],"hint":null})");
  EXPECT_EQ(dialogs_, 1);
  // Key 0 is the folder Sub, so a.md loses its parent and goes to the root. One note is made, and
  // skipped stays 0 because the folder had no note of its own.
  const std::string result =
      call(dispatcher, "import_commit", R"({"plan":{"defaultTarget":{"kind":"root"},"excluded":[0]}})");
  // The new ids can't be known beforehand, so only the start and the end of the answer are
  // compared.
  ASSERT_TRUE(result.starts_with(R"(ok:{"createdIds":[")")) << result;
  EXPECT_NE(result.find(R"("notes":1,"images":0,"skipped":0,"warnings":0})"), std::string::npos) << result;
  // A successful commit uses up the pick; a second one needs a new pick.
  EXPECT_EQ(call(dispatcher, "import_commit", R"({"plan":{}})"), "error:No import in progress");
}

}  // namespace
}  // namespace tsl::import_
