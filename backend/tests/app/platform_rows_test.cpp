// The shell's rows through the dispatcher: what they answer without the shell's services, and
// with scripted ones in their place.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "base/log.h"
#include "dispatch/platform.h"
#include "support/dispatch_harness.h"
#include "support/temp_dir.h"

namespace tsl::dispatch {
namespace {

namespace fs = std::filesystem;
using testing::call;

// Gives each test its own folder, vault path and settings path. The dir_ member is declared before
// state_ because state_ is built from paths inside it.
class ShellRowsTest : public ::testing::Test {
 protected:
  // Points the user data folder into the temporary one before a test sends a command, so commands
  // that follow XDG_DATA_HOME stay out of the real one. The variable belongs to the whole process
  // and replaces any earlier value.
  ShellRowsTest() : state_(dir_ / "tessaline.vault", dir_ / "config.json") {
    ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
  }

  tsl::testing::TempDir dir_;
  AppState state_;
};

TEST_F(ShellRowsTest, WithoutTheShellsServicesTheRowsSayWhatIsMissing) {
  // The table is built without a Platform, so these rows have to answer with an error text of
  // their own.
  Dispatcher dispatcher(state_, app::command_table());
  struct Case {
    std::string_view name;
    std::string_view args;
    std::string_view answer;
  };
  const Case cases[] = {
      {"allow_fs_path", R"({"path":"/home/me/vault.tsl"})", "error:That file was not chosen in a file dialog"},
      {"toggle_devtools", "{}", "error:main window not found"},
      {"export_appearance_settings", R"({"content":"{}"})", "error:No file dialog is available"},
      {"import_appearance_settings", "{}", "error:No file dialog is available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call(dispatcher, c.name, c.args), c.answer);
  }
}

TEST_F(ShellRowsTest, TheShellsServicesAnswerThroughTheRows) {
  // Shared pointers let the test read what the lambdas recorded, even if the lambdas are copied on
  // their way into the table.
  auto allowed = std::make_shared<std::vector<fs::path>>();
  auto toggles = std::make_shared<int>(0);
  const fs::path file = dir_ / "appearance.json";
  Platform platform;
  platform.allow_fs_path = [allowed](const fs::path& path) -> Result<void> {
    // One file name is refused, so the test sees both an accepted path and the service's own error
    // passed through unchanged.
    if (path.filename() == "other.vault") return fail("That file was not chosen in a file dialog");
    allowed->push_back(path);
    return {};
  };
  platform.toggle_devtools = [toggles]() -> Result<void> {
    ++*toggles;
    return {};
  };
  // Both dialogs pick the same file, so the import below reads back what the export wrote.
  platform.pick_save_file = [file](const FileFilter&, std::string_view) -> Result<std::optional<fs::path>> {
    return std::optional<fs::path>(file);
  };
  platform.pick_open_file = [file](const FileFilter&) -> Result<std::optional<fs::path>> {
    return std::optional<fs::path>(file);
  };
  Dispatcher dispatcher(state_, app::command_table(platform));

  EXPECT_EQ(call(dispatcher, "allow_fs_path", R"({"path":"/home/me/chosen.vault"})"), "ok:null");
  EXPECT_EQ(call(dispatcher, "allow_fs_path", R"({"path":"/home/me/other.vault"})"),
            "error:That file was not chosen in a file dialog");
  // The refused path must not be recorded, which leaves one entry after two calls.
  EXPECT_EQ(*allowed, std::vector<fs::path>{"/home/me/chosen.vault"});

  EXPECT_EQ(call(dispatcher, "toggle_devtools"), "ok:null");
  EXPECT_EQ(call(dispatcher, "toggle_devtools"), "ok:null");
  EXPECT_EQ(*toggles, 2);

  // In this raw string \n is two characters, a JSON escape. The row decodes it, so the file holds
  // real line feeds, and the import's answer escapes them again.
  const std::string content = R"({"content":"{\n  \"version\": 1,\n  \"customCss\": \"a { color: red }\"\n}"})";
  EXPECT_EQ(call(dispatcher, "export_appearance_settings", content), "ok:null");
  const std::vector<char> written = tsl::testing::file_bytes(file);
  EXPECT_EQ(std::string(written.begin(), written.end()),
            "{\n  \"version\": 1,\n  \"customCss\": \"a { color: red }\"\n}");
  EXPECT_EQ(call(dispatcher, "import_appearance_settings"),
            R"(ok:"{\n  \"version\": 1,\n  \"customCss\": \"a { color: red }\"\n}")");
}

// The file scope would be asked about the shorter path "/home/me/a".
TEST_F(ShellRowsTest, APathHoldingANulIsRefusedBeforeTheFileScopeSeesIt) {
  // This service would accept any path and counts its calls, so a count of 0 shows that the
  // refusal came from the row itself.
  auto asked = std::make_shared<int>(0);
  Platform platform;
  platform.allow_fs_path = [asked](const fs::path&) -> Result<void> {
    ++*asked;
    return {};
  };
  Dispatcher dispatcher(state_, app::command_table(platform));
  EXPECT_EQ(call(dispatcher, "allow_fs_path", R"({"path":"/home/me/a\u0000b.vault"})"),
            "error:The path holds a NUL character");
  EXPECT_EQ(*asked, 0);
}

TEST_F(ShellRowsTest, ClosedDialogsAnswerCancelled) {
  Platform platform;
  platform.pick_save_file = [](const FileFilter&, std::string_view) -> Result<std::optional<fs::path>> {
    // An empty optional inside a successful result stands for a dialog closed without a choice,
    // which is different from a dialog that failed. The rows turn it into the error CANCELLED.
    return std::optional<fs::path>();
  };
  platform.pick_open_file = [](const FileFilter&) -> Result<std::optional<fs::path>> {
    return std::optional<fs::path>();
  };
  Dispatcher dispatcher(state_, app::command_table(platform));
  EXPECT_EQ(call(dispatcher, "export_appearance_settings", R"({"content":"{}"})"), "error:CANCELLED");
  EXPECT_EQ(call(dispatcher, "import_appearance_settings"), "error:CANCELLED");
}

TEST_F(ShellRowsTest, ThePagesRecordsGoToTheLogUnderFrontend) {
  std::vector<std::string> lines;
  // The sink writes to a local vector by reference, so the previous sink must be back before the
  // vector goes away.
  log::Sink previous = log::set_sink([&lines](const log::Record& r) {
    lines.push_back(fmt::format("{}|{}|{}", static_cast<int>(r.level), r.target, r.message));
  });
  Dispatcher dispatcher(state_, app::command_table());
  EXPECT_EQ(call(dispatcher, "log_frontend", R"({"level":"warn","message":"slow save"})"), "ok:null");
  // The JSON escape becomes a real line feed in the message, and the log must show it as a
  // backslash and an n. This keeps a record from the page on one line.
  EXPECT_EQ(call(dispatcher, "log_frontend", R"({"level":"error","message":"two\nlines"})"), "ok:null");
  log::set_sink(std::move(previous));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       fmt::format("{}|frontend|slow save", static_cast<int>(log::Level::Warn)),
                       fmt::format("{}|frontend|two\\nlines", static_cast<int>(log::Level::Error)),
                   }));
}

TEST_F(ShellRowsTest, DiagnosticsAnswerTheVersionAndTheReport) {
  Dispatcher dispatcher(state_, app::command_table());
  // The version and the report text depend on the build and the machine, so the test checks the
  // shape of the answer: it opens with the version, and a report string follows a string field.
  const std::string answer = call(dispatcher, "get_diagnostics");
  EXPECT_TRUE(answer.starts_with(R"(ok:{"version":")")) << answer;
  EXPECT_NE(answer.find(R"(","report":")"), std::string::npos) << answer;
}

}  // namespace
}  // namespace tsl::dispatch
