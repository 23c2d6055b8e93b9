/*
 * Tests the log file through real files in a temporary folder: when the live file is set aside,
 * which older files are deleted, how names stay unique, and that threads do not mix their lines.
 * Most of it drives a FileLog opened with a fixed clock, pads the live file from outside to bring
 * it near the limit, writes a record and compares the folder's names and contents. The last test
 * goes through start_file_log and the global log sink instead.
 */
#include "app/file_log.h"

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tsl::app {
namespace {

using tsl::testing::TempDir;

constexpr std::string_view kNow = "2024-05-06T07:08:09Z";
// The name a file set aside at kNow gets: the T becomes an underscore, the colons become hyphens
// and the Z is dropped.
constexpr std::string_view kSetAsideNow = "tessaline_2024-05-06_07-08-09.log";

std::string contents(const std::filesystem::path& path) {
  const auto bytes = tsl::testing::file_bytes(path);
  return {bytes.begin(), bytes.end()};
}

// A file's text with its run of padding written as "x*N", so a failure prints a readable line.
std::string summary(const std::filesystem::path& path) {
  const std::string text = contents(path);
  // The first 'x' is taken as the start of the padding, so text ahead of it must not contain that
  // letter.
  const std::size_t start = text.find('x');
  if (start == std::string::npos) return text;
  // When the padding runs to the end, find_first_not_of gives npos, which min turns into the
  // text's length.
  const std::size_t end = std::min(text.find_first_not_of('x', start), text.size());
  return text.substr(0, start) + fmt::format("x*{}", end - start) + text.substr(end);
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Writes through its own stream, not through the log. The tests that do this after opening the log
// rely on it noticing bytes it did not write.
void append_file(const std::filesystem::path& path, std::size_t bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(bytes, 'x');
}

// A set, because directory_iterator gives entries in no fixed order.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Keeps the nine permission bits and drops the file type. A failed stat leaves the zeroed struct,
// so the answer is 0.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// The clock captures a view, so the text behind now must outlive the log. A failed open is
// recorded as a test failure and gives null, which callers stop on with ASSERT_TRUE.
std::unique_ptr<FileLog> open_at(const std::filesystem::path& folder, std::string_view now = kNow) {
  auto log = FileLog::open(folder, [now] { return std::string(now); });
  EXPECT_TRUE(log) << log.error();
  return log ? std::move(*log) : nullptr;
}

// "[2024-05-06][07:08:09][t][INFO] " is 32 bytes; with the message and the line feed, `bytes`.
std::string message_of_line_size(std::size_t bytes) { return std::string(bytes - 33, 'm'); }

// One row of the limit test: the size of the live file, the length of the whole line written to
// it, and whether the file has to be set aside first.
struct LimitCase {
  std::size_t live_bytes;
  std::size_t line_bytes;
  bool set_aside;
};

// The limit is 1,000,000 bytes and the sum decides: 999,950 + 60 = 1,000,010 is past it, 999,940 +
// 60 = 1,000,000 is not, and 999,941 + 60 = 1,000,001 is past it by one.
const LimitCase kLimitCases[] = {
    {999'950, 60, true},          // 50 bytes short, a record of 60: the record starts a new file
    {999'940, 60, false},         // exactly at the limit is not past it
    {999'941, 60, true},
    {1, 1'000'000, true},
    {0, 1'500'000, false},        // an empty live file takes a record of any length
};

TEST(FileLog, SetsTheLiveFileAsideBeforeARecordWouldPassTheLimit) {
  for (const auto& c : kLimitCases) {
    SCOPED_TRACE(c.live_bytes);
    TempDir dir;
    auto log = open_at(dir.path());
    ASSERT_TRUE(log);
    append_file(dir / kLiveLogName, c.live_bytes);
    const std::string message = message_of_line_size(c.line_bytes);
    log->write({log::Level::Info, "t", message});
    const std::string line = "[2024-05-06][07:08:09][t][INFO] " + message + "\n";
    // Guards the arithmetic of message_of_line_size; with a wrong length the boundary cases would
    // test other sums than the table says.
    ASSERT_EQ(line.size(), c.line_bytes);
    if (c.set_aside) {
      EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"tessaline.log", std::string(kSetAsideNow)}));
      EXPECT_EQ(summary(dir / kSetAsideNow), fmt::format("x*{}", c.live_bytes));
      EXPECT_EQ(contents(dir / kLiveLogName).size(), line.size());
      // Compared inside EXPECT_TRUE so that a failure does not print up to a megabyte or more of
      // text.
      EXPECT_TRUE(contents(dir / kLiveLogName) == line);
    } else {
      EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tessaline.log"});
      EXPECT_EQ(contents(dir / kLiveLogName).size(), c.live_bytes + line.size());
      EXPECT_TRUE(contents(dir / kLiveLogName) == std::string(c.live_bytes, 'x') + line);
    }
  }
}

// Three dated files and the one set aside now make four, so one has to go. "tessaline_notes.log"
// shares the prefix but carries no date, and has to stay.
TEST(FileLog, KeepsTheThreeNewestSetAsideFiles) {
  TempDir dir;
  for (std::string_view name : {"tessaline_2024-01-01_00-00-00.log", "tessaline_2024-01-02_00-00-00.log",
                                "tessaline_2024-01-03_00-00-00.log", "other.log", "tessaline_notes.log"}) {
    write_file(dir / name, name);
  }
  auto log = open_at(dir.path());
  ASSERT_TRUE(log);
  append_file(dir / kLiveLogName, kMaxLogBytes);
  log->write({log::Level::Info, "t", "next"});
  // The oldest went; files of other names are not the log's to delete.
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"tessaline.log", "tessaline_2024-01-02_00-00-00.log",
                                   "tessaline_2024-01-03_00-00-00.log", std::string(kSetAsideNow), "other.log",
                                   "tessaline_notes.log"}));
}

// At start a live file of exactly the limit is set aside, though a record may fill it to exactly
// that size. Four dated files and the new one make five, so the two oldest go.
TEST(FileLog, AtStartSetsAsideALiveFileAtTheLimitAndDeletesTheOldest) {
  TempDir dir;
  for (std::string_view name : {"tessaline_2024-01-01_00-00-00.log", "tessaline_2024-01-02_00-00-00.log",
                                "tessaline_2024-01-03_00-00-00.log", "tessaline_2024-01-04_00-00-00.log"}) {
    write_file(dir / name, name);
  }
  append_file(dir / kLiveLogName, kMaxLogBytes);
  auto log = open_at(dir.path());
  ASSERT_TRUE(log);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"tessaline.log", "tessaline_2024-01-03_00-00-00.log",
                                   "tessaline_2024-01-04_00-00-00.log", std::string(kSetAsideNow)}));
  EXPECT_EQ(contents(dir / kSetAsideNow).size(), kMaxLogBytes);
  // Opening has already created the new, empty live file, before any record is written.
  EXPECT_EQ(contents(dir / kLiveLogName), "");
}

TEST(FileLog, AtStartKeepsALiveFileBelowTheLimitAndStillDeletesTheOldest) {
  TempDir dir;
  for (std::string_view name : {"tessaline_2024-01-01_00-00-00.log", "tessaline_2024-01-02_00-00-00.log",
                                "tessaline_2024-01-03_00-00-00.log", "tessaline_2024-01-04_00-00-00.log"}) {
    write_file(dir / name, name);
  }
  // One byte below the limit keeps the live file in place, so the four dated files are the ones
  // counted and one of them is deleted.
  append_file(dir / kLiveLogName, kMaxLogBytes - 1);
  auto log = open_at(dir.path());
  ASSERT_TRUE(log);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"tessaline.log", "tessaline_2024-01-02_00-00-00.log",
                                   "tessaline_2024-01-03_00-00-00.log", "tessaline_2024-01-04_00-00-00.log"}));
  EXPECT_EQ(contents(dir / kLiveLogName).size(), kMaxLogBytes - 1);
}

// The clock stands still, so the twelve files set aside want the same name: the first gets it
// plain and the rest get _1 to _11. The numbers keep rising although deletion frees the earlier
// names; a reused one would count as older than files written before it.
TEST(FileLog, RotationsWithinOneSecondNeverOverwriteAndCountAsNewer) {
  TempDir dir;
  auto log = open_at(dir.path());
  ASSERT_TRUE(log);
  for (int i = 0; i < 12; ++i) {
    append_file(dir / kLiveLogName, kMaxLogBytes);
    log->write({log::Level::Info, "t", fmt::format("record {}", i)});
  }
  // Numbers count as numbers: _11 is newer than _9.
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"tessaline.log", "tessaline_2024-05-06_07-08-09_9.log",
                                   "tessaline_2024-05-06_07-08-09_10.log", "tessaline_2024-05-06_07-08-09_11.log"}));
  // Each round sets aside the previous round's record plus the padding, so _11 holds record 10 and
  // the live file holds record 11.
  EXPECT_EQ(summary(dir / "tessaline_2024-05-06_07-08-09_11.log"),
            "[2024-05-06][07:08:09][t][INFO] record 10\nx*1000000");
  EXPECT_EQ(contents(dir / kLiveLogName), "[2024-05-06][07:08:09][t][INFO] record 11\n");
}

TEST(FileLog, RecordsFromManyThreadsStayWholeLines) {
  TempDir dir;
  auto log = open_at(dir.path());
  ASSERT_TRUE(log);
  constexpr int kThreads = 8;
  constexpr int kRecords = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, since the loop changes t while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRecords; ++i) log->write({log::Level::Warn, "t", fmt::format("thread {} record {}", t, i)});
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> lines;
  std::istringstream in(contents(dir / kLiveLogName));
  for (std::string line; std::getline(in, line);) lines.insert(line);
  // 8 * 200 = 1600 distinct lines are expected; a lost record would lower the count. At no more
  // than 52 bytes a line they stay under 84,000 bytes, far from the limit, so they share one file.
  EXPECT_EQ(lines.size(), std::size_t{kThreads * kRecords});
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(lines.contains(fmt::format("[2024-05-06][07:08:09][t][WARN] thread {} record {}", t, kRecords - 1)));
  }
}

TEST(StartFileLog, WritesInfoButNotDebugToTheFileAndStandardOutput) {
  TempDir dir;
  const auto folder = dir / "data" / "logs";
  ::testing::internal::CaptureStdout();
  // The sink in place before is kept so it can be put back; the log is global to the process and
  // other tests use it too.
  log::Sink previous = log::set_sink(nullptr);
  auto started = start_file_log(folder);
  ASSERT_TRUE(started) << started.error();
  log::debug("tessaline_lib", "not written");
  log::info("tessaline_lib", "written");
  log::set_sink(std::move(previous));
  const std::string out = ::testing::internal::GetCapturedStdout();

  const std::string file = contents(folder / kLiveLogName);
  EXPECT_EQ(file, out);
  // 22 bytes of date and time, then 30 for "[tessaline_lib][INFO] written" and its line feed. The
  // debug record would make it longer.
  ASSERT_EQ(file.size(), 52u);
  EXPECT_EQ(file.substr(0, 1), "[");
  // The test sets no clock here, so the date and time are skipped and the text after them is
  // compared.
  EXPECT_EQ(file.substr(22), "[tessaline_lib][INFO] written\n");
  // The parent folder did not exist either, and has to be created as private as the log folder.
  EXPECT_EQ(mode_of(dir / "data"), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / kLiveLogName), 0600u);
}

}  // namespace
}  // namespace tsl::app
