// A data folder after a real run of every command that writes vault data, keys or settings: each
// file in it is this user's alone.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/dispatch_harness.h"
#include "support/private_files.h"
#include "support/temp_dir.h"

#include "app/command_table.h"
#include "app/startup.h"
#include "backup/daily_backup.h"
#include "base/clock.h"
#include "config/data_dir.h"
#include "dispatch/dispatcher.h"

namespace tsl::app {
namespace {

namespace fs = std::filesystem;
using dispatch::testing::call;

// The per-user data folder pointed into a temporary folder for one test, and back afterwards.
class DataHome {
 public:
  // The old value is copied into a string before the change, because the pointer that getenv
  // returns may no longer hold it once setenv has run.
  explicit DataHome(const fs::path& folder) {
    if (const char* old = ::getenv("XDG_DATA_HOME")) previous_ = old;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  // An empty optional means the variable was not set at all, which is not the same as set to an
  // empty text, so that case ends with unsetenv.
  ~DataHome() {
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  // A copy would restore the variable a second time, perhaps after a later change.
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;

 private:
  std::optional<std::string> previous_;
};

TEST(PrivateFiles, EveryFileTheCommandsWriteIsReadableByItsOwnerAlone) {
  tsl::testing::TempDir dir;
  // Declared after the temporary folder, so it is destroyed first and the variable stops pointing
  // there before the folder object goes.
  const DataHome home(dir.path());
  const fs::path data = dir / std::string(config::kAppIdentifier);
  auto state = prepare_app_state(data);
  ASSERT_TRUE(state) << state.error();
  {
    dispatch::Dispatcher dispatcher(**state, command_table());
    auto ok = [&](std::string_view name, std::string args = "{}") {
      const std::string answer = call(dispatcher, name, args);
      EXPECT_TRUE(answer.starts_with("ok:")) << name << ": " << answer;
      return answer;
    };
    ok("init_database");
    ok("create_note", R"({"title":"Kept"})");
    ok("create_new_vault", R"({"name":"Work"})");
    ok("save_database_as", fmt::format(R"({{"newPath":"{}"}})", (data / "copy.vault").string()));
    const std::string bytes = ok("export_vault_bytes");
    // The export answer is `ok:` followed by a JSON string. Dropping three characters leaves that
    // string with its quotes, so the format puts none around it.
    ok("import_vault_bytes", fmt::format(R"({{"bytesBase64":{},"suggestedName":"Imported"}})", bytes.substr(3)));
    ok("spell_add_word", R"({"word":"tessaline"})");
    ok("sync_set_listening", R"({"on":true})");
    ok("sync_set_listening", R"({"on":false})");
    ok("reencrypt_database", fmt::format(R"({{"newPath":"{}","passphrase":"a passphrase"}})",
                                         (data / "sealed.vault").string()));
  }
  // The backup is called directly, not through a command. The temporary lock lasts until the end
  // of this statement, so it covers the whole call.
  auto backup = backup::make_daily_backup(**lock_named((*state)->db_path), now_utc());
  ASSERT_TRUE(backup) << backup.error();
  state->reset();

  // These checks come first because an empty folder would also have no file that others can read.
  for (std::string_view written : {"config.json", "device.keys", "tessaline.vault", "copy.vault", "sealed.vault"}) {
    EXPECT_TRUE(fs::exists(data / written)) << written;
  }
  EXPECT_TRUE(fs::exists(data / "vaults" / "Work.vault"));
  EXPECT_FALSE(fs::is_empty(data / "imports"));
  EXPECT_FALSE(fs::is_empty(data / "backups"));
  EXPECT_FALSE(fs::is_empty(data / "spelling"));
  // Compared with an empty list instead of tested for emptiness, so that a failure prints what was
  // found.
  EXPECT_EQ(tsl::testing::files_not_private(data), std::vector<std::string>{});
}

}  // namespace
}  // namespace tsl::app
