#pragma once
// The log file: every record goes to the live file "tessaline.log" of one folder and to standard
// output. A live file that a record would take past the size limit is first set aside as
// "tessaline_YYYY-MM-DD_HH-MM-SS.log" (UTC), and of the files set aside the newest few stay.
// A file set aside in a second that already has one takes the next number of that second,
// "tessaline_YYYY-MM-DD_HH-MM-SS_1.log", "_2" and on: no earlier file is overwritten, and a
// higher number counts as newer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/fd.h"
#include "base/log.h"
#include "base/result.h"

namespace tsl::app {

inline constexpr std::string_view kLiveLogName = "tessaline.log";
// Decimal bytes; a record that would take a non-empty live file past it starts a new one.
inline constexpr std::uint64_t kMaxLogBytes = 1'000'000;
inline constexpr std::size_t kKeptLogFiles = 3;

class FileLog {
 public:
  // The UTC time text (YYYY-MM-DDTHH:MM:SSZ) of each record and of each file set aside.
  using Clock = std::function<std::string()>;

  // Creates the folder (0700) when missing, sets aside a live file already at the limit, deletes
  // set-aside files beyond the kept ones, and opens the live file (0600) for appending.
  static Result<std::unique_ptr<FileLog>> open(const std::filesystem::path& folder, Clock clock);

  // Appends the record's line to the live file and to standard output; from any thread.
  void write(const log::Record& record);

 private:
  FileLog(std::filesystem::path folder, Clock clock) : folder_(std::move(folder)), clock_(std::move(clock)) {}
  Result<void> open_live();
  void set_aside(std::string_view utc_time);

  std::mutex mutex_;
  const std::filesystem::path folder_;
  const Clock clock_;
  UniqueFd live_{-1};
};

// Opens the log of `folder` on the wall clock and makes it the sink of every record.
Result<void> start_file_log(const std::filesystem::path& folder);

}  // namespace tsl::app
