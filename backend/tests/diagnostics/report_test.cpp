/*
 * Checks the text that get_diagnostics builds from the app version, the vault state and the log
 * files. The fixture points XDG_DATA_HOME at a temporary folder, tests put log files or a vault in
 * place, and the report is compared whole against report_tail plus the expected log lines. File
 * age matters, because the report joins files from oldest to newest. The last tests cover failed
 * locks and the log folder's path.
 */
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "base/app_identity.h"
#include "diagnostics/diagnostics.h"
#include "json/record.h"
#include "vault/vault.h"

namespace tsl::diagnostics {
namespace {

using tsl::testing::TempDir;

const std::string kHead = fmt::format("Tessaline {}\nSystem: linux x86_64\n", kAppVersion);

// A data folder of its own per test: the per-user data folder points into it.
class Diagnostics : public ::testing::Test {
 protected:
  Diagnostics() : state_(dir_ / "tessaline.vault", dir_ / "config.json") {
    ::setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
  }
  // The variable belongs to the whole process, so it is removed again for the tests that follow.
  ~Diagnostics() override { ::unsetenv("XDG_DATA_HOME"); }

  std::filesystem::path logs() const { return dir_ / "app.tessaline" / "logs"; }

  // A log file written `age` before now.
  void write_log(std::string_view name, std::string_view text, std::chrono::seconds age) {
    std::filesystem::create_directories(logs());
    const auto path = logs() / name;
    std::ofstream(path, std::ios::binary) << text;
    // Writing sets the file's time, so the age is applied afterwards. The temporary stream above
    // is closed at the end of its own statement, which means no late flush can overwrite the time.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
  }

  // Builds the expected report up to and including the marker line. Callers append the log lines
  // without a final line feed, as the report ends without one.
  std::string report_tail(std::string_view vault_line) {
    return fmt::format("{}Vault: {}\nVault format this build reads: 1\nLog folder: {}\n\n--- last log lines ---\n",
                       kHead, vault_line, logs().string());
  }

  // A failed call is recorded as a test failure and gives an empty text, so the caller's
  // comparison fails as well instead of reading a missing value.
  std::string report() {
    auto answer = get_diagnostics(state_);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? answer->report : "";
  }

  // Must stay declared before state_, whose constructor arguments are built from it; members are
  // initialised in the order of declaration.
  TempDir dir_;
  AppState state_;
};

// Numbers run from first to first + count - 1: a start of 101 and a count of 50 give 101 to 150.
std::string numbered_lines(std::string_view prefix, int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += fmt::format("{} {}\n", prefix, i);
  return text;
}

// The two files hold 300 lines. The newest 200 are the 150 live ones and the last 50 old ones, 101
// to 150, and the older file still comes first.
TEST_F(Diagnostics, ReportsTheLast200LinesOldestFileFirst) {
  write_log("tessaline_2024-05-06_07-08-09.log", numbered_lines("old", 1, 150), std::chrono::hours(2));
  write_log("tessaline.log", numbered_lines("live", 1, 150), std::chrono::hours(1));
  std::string expected_lines = numbered_lines("old", 101, 50) + numbered_lines("live", 1, 150);
  expected_lines.pop_back();  // nothing after the last line
  EXPECT_EQ(report(), report_tail("not open (locked: false)") + expected_lines);
}

// No log folder exists here, which is not an error: the report simply ends after the marker line.
// In the raw strings \n stays a backslash and an n, as JSON writes it, and doubled braces stand
// for single ones in fmt.
TEST_F(Diagnostics, AnswersTheVersionAndTheReportAsJson) {
  auto answer = get_diagnostics(state_);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->version, kAppVersion);
  EXPECT_EQ(json::encode(*answer),
            fmt::format(R"({{"version":"{0}","report":"Tessaline {0}\nSystem: linux x86_64\nVault: not open )"
                        R"((locked: false)\nVault format this build reads: 1\nLog folder: {1}\n\n)"
                        R"(--- last log lines ---\n"}})",
                        kAppVersion, logs().string()));
}

TEST_F(Diagnostics, FilesOfTheSameTimeComeInNameOrder) {
  // One shared time value makes the two ages exactly equal; separate clock reads in write_log
  // could differ. The file b.log is written first, so creation order cannot produce the expected
  // result.
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  write_log("b.log", "from b\n", {});
  write_log("a.log", "from a\n", {});
  std::filesystem::last_write_time(logs() / "a.log", when);
  std::filesystem::last_write_time(logs() / "b.log", when);
  EXPECT_EQ(report(), report_tail("not open (locked: false)") + "from a\nfrom b");
}

// The ages fall from file to file, which fixes the order of the lines that remain. ".log" counts
// as a name without an extension in std::filesystem, a lone 0xE9 byte is not valid UTF-8, and
// folder.log is a directory. Each of these is skipped without failing the report.
TEST_F(Diagnostics, ReadsOnlyReadableUtf8FilesWithTheExtensionLog) {
  write_log("notes.LOG", "upper case extension\n", std::chrono::hours(5));
  write_log("readme.txt", "not a log\n", std::chrono::hours(5));
  write_log("tessaline.log.1", "numbered\n", std::chrono::hours(5));
  write_log(".log", "no extension at all\n", std::chrono::hours(5));
  write_log("bad.log", "caf\xe9\n", std::chrono::hours(4));
  write_log("other.log", "from other\n", std::chrono::hours(3));
  std::filesystem::create_directories(logs() / "folder.log");
  write_log("secret.log", "unreadable\n", std::chrono::hours(2));
  std::filesystem::permissions(logs() / "secret.log", std::filesystem::perms::none);
  const bool secret_readable = std::ifstream(logs() / "secret.log").good();  // root reads it anyway
  write_log("tessaline.log", "from live\n", std::chrono::hours(1));
  EXPECT_EQ(report(), report_tail("not open (locked: false)") + "from other\n" +
                          (secret_readable ? "unreadable\n" : "") + "from live");
}

struct LineCase {
  std::string_view text;
  std::string_view lines;
};

const LineCase kLineCases[] = {
    {"a\r\nb\r\n", "a\nb"},          // CR before LF goes
    {"a\r\n\r\nb", "a\n\nb"},        // empty lines count; a last line without LF counts
    {"a\rb\n", "a\rb"},              // a CR elsewhere stays
    {"a\r", "a\r"},
    {"\n", ""},
    {"", ""},
};

TEST_F(Diagnostics, SplitsLinesAtLineFeeds) {
  for (const auto& c : kLineCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    // Opening the file for writing truncates it, so each case replaces the text of the one before.
    write_log("tessaline.log", c.text, std::chrono::hours(1));
    EXPECT_EQ(report(), report_tail("not open (locked: false)") + std::string(c.lines));
  }
}

TEST_F(Diagnostics, ShowsTheLockStateWhenNoVaultIsOpen) {
  **state_.lock_state.lock("lock-state") = true;
  EXPECT_EQ(report(), report_tail("not open (locked: true)"));
}

TEST_F(Diagnostics, ShowsTheFormatAndEncryptionOfTheOpenVault) {
  struct Case {
    std::optional<std::string_view> passphrase;
    std::string_view line;
  };
  for (const Case& c : {Case{std::nullopt, "open, format 1, plaintext"}, Case{"pass", "open, format 1, encrypted"}}) {
    SCOPED_TRACE(c.line);
    // Clears the file of the previous turn; on the first turn nothing is there, and remove then
    // just returns false.
    std::filesystem::remove(dir_ / "v.vault");
    auto made = vault::create_vault(dir_ / "v.vault", c.passphrase, std::nullopt);
    ASSERT_TRUE(made) << made.error();
    **lock_named(state_.vault) = std::move(*made);
    EXPECT_EQ(report(), report_tail(c.line));
    **lock_named(state_.vault) = std::nullopt;
  }
}

// Leaves a lock in its failed state. The guard is a local of the try block, so it is destroyed
// while the exception unwinds, and that is what poisons the lock. An ordinary release, as in the
// tests above, leaves it usable.
template <class T>
void poison(NamedLock<T>& lock) {
  try {
    auto held = lock_named(lock);
    throw std::runtime_error("a command went wrong");
  } catch (const std::runtime_error&) {
  }
}

TEST_F(Diagnostics, AnswersTheErrorOfAFailedLock) {
  poison(state_.lock_state);
  EXPECT_EQ(get_diagnostics(state_).error(), "Failed to acquire locked flag lock");
  // With both locks poisoned the answer changes to the vault's error, so the vault lock is tried
  // before the locked flag.
  poison(state_.vault);
  EXPECT_EQ(get_diagnostics(state_).error(), "Failed to acquire vault lock");
}

// Asking for the path must not create the folder, which the last check proves. The variable is
// removed right after the call because a failing ASSERT would leave the test early.
TEST(LogFolder, IsLogsInThePerUserDataFolder) {
  TempDir dir;
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  auto folder = log_folder();
  ::unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, dir / "app.tessaline" / "logs");
  EXPECT_FALSE(std::filesystem::exists(dir / "app.tessaline"));
}

}  // namespace
}  // namespace tsl::diagnostics
