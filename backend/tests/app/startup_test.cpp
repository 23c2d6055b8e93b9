// Start-up over real data folders: which vault it opens, what it leaves in the shared state, and
// what it writes to the log.
#include "app/startup.h"
#include "notes/note_records.h"
#include "state/vault_gate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "base/clock.h"
#include "base/log.h"
#include "blobs/blobs.h"
#include "config/app_config.h"
#include "notes/vault_details.h"
#include "vault/vault.h"
#include "vault_files/files.h"

namespace tsl::app {
namespace {

namespace fs = std::filesystem;
using tsl::testing::TempDir;
using tsl::testing::file_bytes;

// Every record logged during the test, as "LEVEL|target|message".
class CapturedLog {
 public:
  // Installing a sink hands back the one it replaces, which is kept so that the destructor can
  // restore it. The lambda holds this, so the object must stay where it was built while it is
  // installed.
  CapturedLog()
      : previous_(log::set_sink([this](const log::Record& r) {
          lines_.push_back(fmt::format("{}|{}|{}", level_name(r.level), r.target, r.message));
        })) {}
  // Restoring the earlier sink here, before the members are destroyed, means no later record can
  // reach lines_ once it is gone.
  ~CapturedLog() { log::set_sink(std::move(previous_)); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // Levels other than Error and Warn read as INFO, so the tests cannot tell those apart.
  static std::string_view level_name(log::Level level) {
    switch (level) {
      case log::Level::Error: return "ERROR";
      case log::Level::Warn: return "WARN";
      default: return "INFO";
    }
  }
  // Declared before previous_ because members are built in this order: the sink goes live while
  // previous_ is being initialised and may append at once.
  std::vector<std::string> lines_;
  log::Sink previous_;
};

void write_file(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class StartupTest : public ::testing::Test {
 protected:
  fs::path data() const { return dir_ / "data"; }
  fs::path default_vault() const { return data() / "tessaline.vault"; }
  fs::path config() const { return data() / "config.json"; }

  void make_data_folder() { fs::create_directories(data()); }

  // Points the configuration at vault_path with daily backups off. The vault itself is not made,
  // so a test can configure a path where no file exists. A failed ASSERT leaves only this helper,
  // not the test that called it.
  void configure(const fs::path& vault_path) {
    make_data_folder();
    ASSERT_TRUE(config::save_app_config(config(), {vault_path.string(), false}));
  }

  // A vault made and closed behind the application's back, with a "Vault Details" note of an
  // old date and, when asked, a blob that no note links.
  void make_vault(const fs::path& path, std::optional<std::string_view> passphrase, bool orphan_blob = false) {
    // The vault may lie in a folder that does not exist yet, such as "elsewhere" in the sweep
    // test.
    fs::create_directories(path.parent_path());
    auto made = vault_files::open_or_create_vault(path, passphrase, std::nullopt);
    ASSERT_TRUE(made) << made.error();
    ASSERT_TRUE(notes::seed_vault_details_note(*made, "2020-02-02"));
    if (orphan_blob) {
      // Only the first four bytes of a PNG signature: enough to be stored as a blob, though not a
      // readable image.
      const std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G'};
      ASSERT_TRUE(blobs::store_blob(*made, bytes, "image/png"));
    }
  }

  // ASSERT macros need a void function, so a failed start is recorded with EXPECT and answered as
  // null. Callers must check the pointer before using it.
  std::unique_ptr<AppState> start() {
    auto state = prepare_app_state(data());
    EXPECT_TRUE(state) << state.error();
    return state ? std::move(*state) : nullptr;
  }

  static vault_files::DbStatus status(AppState& state) {
    auto answer = vault_files::init_database(state);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? *answer : vault_files::DbStatus{};
  }

  // The first star unwraps the result of taking the lock and the second reaches the path under it.
  // The path is copied out before the temporary guard is released at the end of the statement.
  static fs::path db_path(AppState& state) { return **lock_named(state.db_path); }

  static std::vector<notes::Note> all_notes(AppState& state) {
    auto notes = on_open_vault(state, notes::list_all_notes);
    EXPECT_TRUE(notes) << notes.error();
    return notes ? *notes : std::vector<notes::Note>{};
  }

  // Needs an open vault: the three stars unwrap the lock result, the guard and the optional vault,
  // and the last has no check for an empty slot. The slot stays locked while the blobs are
  // searched.
  static std::size_t orphans(AppState& state) {
    auto slot = lock_named(state.vault);
    auto found = blobs::find_orphaned_blobs(***slot);
    EXPECT_TRUE(found) << found.error();
    return found ? found->size() : 0;
  }

  TempDir dir_;
};

TEST_F(StartupTest, AMissingOrEmptyDefaultVaultIsCreatedAndGetsTodaysVaultDetailsNote) {
  struct Case {
    std::string_view what;
    bool empty_file;
  };
  for (const Case c : {Case{"first start, no data folder", false}, Case{"a vault file of 0 bytes", true}}) {
    SCOPED_TRACE(c.what);
    // Each case starts from nothing. The state and log of the previous round were destroyed at the
    // end of its loop body, so no vault from it is still held.
    fs::remove_all(data());
    if (c.empty_file) {
      make_data_folder();
      write_file(default_vault(), "");
    }
    CapturedLog log;
    // The date is read on both sides of the start, since midnight UTC may pass in between; the
    // note may then carry either day. The first ten characters of the timestamp are the date, as
    // in 2025-03-07.
    const std::string before = now_utc().substr(0, 10);
    auto state = start();
    const std::string after = now_utc().substr(0, 10);
    ASSERT_TRUE(state);
    EXPECT_TRUE(log.lines().empty()) << fmt::format("{}", fmt::join(log.lines(), "\n"));

    const vault_files::DbStatus opened = status(*state);
    EXPECT_FALSE(opened.locked);
    EXPECT_TRUE(opened.vault_open);
    EXPECT_EQ(opened.open_error, std::nullopt);
    EXPECT_FALSE((*lock_named(state->vault))->value().encrypted());
    EXPECT_EQ(db_path(*state), default_vault());
    EXPECT_EQ(state->default_vault_path, default_vault());
    EXPECT_EQ(state->config_path, config());
    EXPECT_EQ((*lock_named(state->spelling))->folder, data() / "spelling");
    // The state names the spelling folder, but starting does not create it.
    EXPECT_FALSE(fs::exists(data() / "spelling"));
    // The owner-only mode, 0700, is checked just where the start made the folder itself. In the
    // other case make_data_folder made it, with whatever mode the umask gave.
    if (!c.empty_file) {
      EXPECT_EQ(fs::status(data()).permissions() & fs::perms::all, fs::perms::owner_all);
    }

    const std::vector<notes::Note> notes = all_notes(*state);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Vault Details");
    EXPECT_TRUE(notes[0].content.starts_with("Created " + before + ", on ") ||
                notes[0].content.starts_with("Created " + after + ", on "))
        << notes[0].content;
  }
}

TEST_F(StartupTest, AConfiguredVaultWithContentIsOpenedSweptAndNotSeeded) {
  // Outside the data folder, so opening it shows that the configured path was followed and not the
  // default one.
  const fs::path mine = dir_ / "elsewhere" / "mine.vault";
  make_vault(mine, std::nullopt, true);
  configure(mine);
  CapturedLog log;
  auto state = start();
  ASSERT_TRUE(state);
  EXPECT_TRUE(log.lines().empty()) << fmt::format("{}", fmt::join(log.lines(), "\n"));
  EXPECT_TRUE(status(*state).vault_open);
  EXPECT_EQ(db_path(*state), mine);
  // A configured vault replaces the default one, which is not created beside it.
  EXPECT_FALSE(fs::exists(default_vault()));

  const std::vector<notes::Note> notes = all_notes(*state);
  ASSERT_EQ(notes.size(), 1u);
  // The old date and the count of one show that the existing note was kept and no second one was
  // added for today.
  EXPECT_TRUE(notes[0].content.starts_with("Created 2020-02-02, on ")) << notes[0].content;
  // make_vault stored one unlinked blob, so a count of 0 means the start removed it.
  EXPECT_EQ(orphans(*state), 0u);
}

TEST_F(StartupTest, AConfiguredVaultFileThatWasDeletedLeavesNothingOpenAndNoError) {
  // Nothing is ever written at this path. A missing configured vault is treated differently from a
  // missing default vault, which the first test sees created.
  const fs::path gone = dir_ / "gone.vault";
  configure(gone);
  CapturedLog log;
  auto state = start();
  ASSERT_TRUE(state);
  EXPECT_TRUE(log.lines().empty()) << fmt::format("{}", fmt::join(log.lines(), "\n"));
  const vault_files::DbStatus none = status(*state);
  EXPECT_FALSE(none.locked);
  EXPECT_FALSE(none.vault_open);
  EXPECT_EQ(none.open_error, std::nullopt);
  EXPECT_EQ(db_path(*state), gone);
  EXPECT_EQ(state->default_vault_path, default_vault());
  // Neither path gains a file: an empty vault here would look to the user as if the notes had
  // vanished.
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_FALSE(fs::exists(default_vault()));
}

TEST_F(StartupTest, AnEncryptedVaultWaitsForItsPassphraseWithoutALogLine) {
  make_vault(default_vault(), "correct horse");
  CapturedLog log;
  auto state = start();
  ASSERT_TRUE(state);
  EXPECT_TRUE(log.lines().empty()) << fmt::format("{}", fmt::join(log.lines(), "\n"));
  const vault_files::DbStatus locked = status(*state);
  EXPECT_TRUE(locked.locked);
  EXPECT_FALSE(locked.vault_open);
  // Waiting for a passphrase is a state of its own and not a failed opening, so the error stays
  // empty.
  EXPECT_EQ(locked.open_error, std::nullopt);
  EXPECT_EQ(db_path(*state), default_vault());
  EXPECT_EQ(no_database_message(*state), "Database is locked \u2014 enter its passphrase first");
}

TEST_F(StartupTest, ADamagedVaultIsLoggedAndKeptAsTheBootOpenError) {
  // The folder has to exist before the junk is written, because the stream would not create it.
  make_data_folder();
  const std::string junk = "this is no vault, only some bytes that are not a database";
  write_file(default_vault(), junk);
  CapturedLog log;
  auto state = start();
  ASSERT_TRUE(state);
  const vault_files::DbStatus failed = status(*state);
  EXPECT_FALSE(failed.locked);
  EXPECT_FALSE(failed.vault_open);
  ASSERT_TRUE(failed.open_error.has_value());
  EXPECT_FALSE(failed.open_error->empty());
  // The expected line is built from the error kept in the state, so the log and the status must
  // carry the same text. Comparing the whole list also rules out a second record.
  EXPECT_EQ(log.lines(), std::vector<std::string>{fmt::format("ERROR|tessaline_lib|Could not open {}: {}",
                                                               default_vault().string(), *failed.open_error)});
  EXPECT_EQ(db_path(*state), default_vault());
  const std::vector<char> kept = file_bytes(default_vault());
  // The damaged file keeps its bytes and is not replaced by a fresh vault.
  EXPECT_EQ(std::string(kept.begin(), kept.end()), junk);
}

TEST_F(StartupTest, ACorruptConfigurationIsSetAsideAndTheDefaultVaultOpens) {
  make_data_folder();
  // JSON that breaks off after the colon: valid UTF-8, but not parseable. This is survivable,
  // unlike the encoding failure in the next test.
  write_file(config(), "{\"db_path\": ");
  CapturedLog log;
  auto state = start();
  ASSERT_TRUE(state);
  EXPECT_TRUE(status(*state).vault_open);
  EXPECT_EQ(db_path(*state), default_vault());
  EXPECT_TRUE(fs::exists(data() / "config.json.corrupt"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("ERROR|tessaline_lib::db|config.json does not parse")) << log.lines()[0];
}

TEST_F(StartupTest, AConfigurationThatIsNotUtf8StopsTheStart) {
  make_data_folder();
  // The byte E9 is a Latin-1 e with an acute accent. In UTF-8 it would need continuation bytes
  // after it, and a full stop follows instead.
  write_file(config(), "{\"db_path\": \"/v/\xE9.vault\"}");
  auto state = prepare_app_state(data());
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "stream did not contain valid UTF-8");
  // The start gave up before opening any vault, so it did not fall back to the default one and
  // hide the configured path.
  EXPECT_FALSE(fs::exists(default_vault()));
}

TEST_F(StartupTest, AConfigurationThatCannotBeReadStopsTheStart) {
  make_data_folder();
  write_file(config(), "{}");
  ASSERT_EQ(::chmod(config().c_str(), 0), 0);
  // Mode 000 does not stop root from reading, so the test tries the file itself and skips when the
  // open succeeds.
  if (const int fd = ::open(config().c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ::close(fd);
    GTEST_SKIP() << "this user reads files whatever their mode (root), so a file of mode 000 is readable";
  }
  auto unreadable = prepare_app_state(data());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), "Permission denied");
  EXPECT_FALSE(fs::exists(default_vault()));
}

TEST_F(StartupTest, ADataFolderThatCannotBeMadeStopsTheStart) {
  // A plain file stands where a parent folder is needed, so creating the folder below it fails
  // whoever runs the test.
  write_file(dir_ / "file", "x");
  auto state = prepare_app_state(dir_ / "file" / "data");
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "Not a directory");
}

TEST_F(StartupTest, TheStateCarriesTheNotesHooksForLaterVaults) {
  auto state = start();
  ASSERT_TRUE(state);
  // This vault is made after the start, through the state. Its note can only come from what the
  // state carries, since nothing in the test seeds it.
  auto made = vault_files::create_new_vault(*state, "second", dir_ / "second.vault", std::nullopt, std::nullopt);
  ASSERT_TRUE(made) << made.error();
  const std::vector<notes::Note> notes = all_notes(*state);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].title, "Vault Details");
}

}  // namespace
}  // namespace tsl::app
