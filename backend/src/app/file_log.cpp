#include "app/file_log.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/clock.h"
#include "config/data_dir.h"

namespace tsl::app {

namespace {

constexpr std::string_view kStem = "tessaline_";
constexpr std::string_view kExtension = ".log";
// Far more rotations in one second than any writer makes; past it the live file just grows.
constexpr unsigned kMaxSameSecondNames = 100'000;

// YYYY-MM-DD_HH-MM-SS of a UTC time text YYYY-MM-DDTHH:MM:SSZ.
std::string name_stamp(std::string_view utc_time) {
  const std::size_t t = utc_time.find('T');
  std::string stamp(utc_time.substr(0, t));
  stamp.push_back('_');
  for (char c : utc_time.substr(t + 1, 8)) stamp.push_back(c == ':' ? '-' : c);
  return stamp;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the text has the form of name_stamp's answer: digits in the places of each field.
bool is_stamp(std::string_view text) {
  const std::size_t date_end = text.find('_');
  if (date_end == std::string_view::npos || date_end < 10) return false;
  const std::string_view date = text.substr(0, date_end);
  const std::string_view time = text.substr(date_end + 1);
  const std::size_t year = date.size() - 6;
  return all_digits(date.substr(0, year)) && date[year] == '-' && all_digits(date.substr(year + 1, 2)) &&
         date[year + 3] == '-' && all_digits(date.substr(year + 4, 2)) && time.size() == 8 &&
         all_digits(time.substr(0, 2)) && time[2] == '-' && all_digits(time.substr(3, 2)) && time[5] == '-' &&
         all_digits(time.substr(6, 2));
}

// Where a set-aside file stands among the others: its stamp, then its same-second number.
struct SetAsideKey {
  std::string stamp;
  unsigned number = 0;
  auto operator<=>(const SetAsideKey&) const = default;
};

std::optional<SetAsideKey> set_aside_key(std::string_view name) {
  if (!name.starts_with(kStem) || !name.ends_with(kExtension)) return std::nullopt;
  std::string_view middle = name.substr(kStem.size(), name.size() - kStem.size() - kExtension.size());
  SetAsideKey key;
  // A stamp holds one "_"; a second one starts the same-second number.
  if (const std::size_t last = middle.rfind('_'); last != std::string_view::npos && middle.find('_') != last) {
    const std::string_view number = middle.substr(last + 1);
    if (!all_digits(number) || number.size() > 5 || number.starts_with('0')) return std::nullopt;
    key.number = static_cast<unsigned>(std::stoul(std::string(number)));
    middle = middle.substr(0, last);
  }
  if (!is_stamp(middle)) return std::nullopt;
  key.stamp = std::string(middle);
  return key;
}

using SetAsideFiles = std::vector<std::pair<SetAsideKey, std::filesystem::path>>;

// The set-aside files of the folder, newest first.
SetAsideFiles set_aside_files(const std::filesystem::path& folder) {
  SetAsideFiles files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (auto key = set_aside_key(it->path().filename().native())) files.emplace_back(std::move(*key), it->path());
  }
  std::ranges::sort(files, std::greater<>{}, &SetAsideFiles::value_type::first);
  return files;
}

// Deletes the oldest set-aside files until at most `keep` remain.
void prune(const SetAsideFiles& files, std::size_t keep) {
  std::error_code error;
  for (std::size_t i = keep; i < files.size(); ++i) std::filesystem::remove(files[i].second, error);
}

// Renames the live file to a set-aside name of the stamp above every one the stamp already has,
// so it counts as the newest; never replaces a file.
bool rename_to_newest(const std::filesystem::path& live, const std::string& stamp, const SetAsideFiles& files) {
  unsigned n = 0;
  for (const auto& [key, path] : files) {
    if (key.stamp == stamp) n = std::max(n, key.number + 1);
  }
  for (; n < kMaxSameSecondNames; ++n) {
    std::string name = std::string(kStem) + stamp;
    if (n > 0) {
      name += '_';
      name += std::to_string(n);
    }
    name += kExtension;
    const std::filesystem::path target = live.parent_path() / name;
    if (::renameat2(AT_FDCWD, live.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

std::uint64_t size_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

Result<std::unique_ptr<FileLog>> FileLog::open(const std::filesystem::path& folder, Clock clock) {
  if (auto made = config::create_private_folders(folder); !made) {
    return fail("could not create the log folder {}: {}", folder.string(), made.error());
  }
  std::unique_ptr<FileLog> log(new FileLog(folder, std::move(clock)));
  struct stat st {};
  const std::filesystem::path live = folder / kLiveLogName;
  if (::stat(live.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= kMaxLogBytes) {
    log->set_aside(log->clock_());
  }
  prune(set_aside_files(folder), kKeptLogFiles);
  if (log->live_.get() < 0) {
    if (auto opened = log->open_live(); !opened) return opened.failure();
  }
  return log;
}

Result<void> FileLog::open_live() {
  const std::filesystem::path live = folder_ / kLiveLogName;
  UniqueFd fd(::open(live.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    const int error = errno;
    return fail("could not open the log file {}: {}", live.string(), errno_text(error));
  }
  live_ = std::move(fd);
  return {};
}

void FileLog::set_aside(std::string_view utc_time) {
  const SetAsideFiles files = set_aside_files(folder_);
  prune(files, kKeptLogFiles - 1);
  // When no name can be taken the live file grows on: a long file loses no lines.
  if (!rename_to_newest(folder_ / kLiveLogName, name_stamp(utc_time), files)) return;
  live_ = UniqueFd(-1);
  (void)open_live();
}

void FileLog::write(const log::Record& record) {
  const std::string utc_time = clock_();
  std::string line = log::format_line(record, utc_time);
  line.push_back('\n');
  std::lock_guard held(mutex_);
  if (live_.get() >= 0) {
    const std::uint64_t size = size_of(live_.get());
    if (size > 0 && size + line.size() > kMaxLogBytes) set_aside(utc_time);
  }
  // A live file that could not be opened again is tried at the next record.
  if (live_.get() < 0) (void)open_live();
  if (live_.get() >= 0) (void)write_all(live_.get(), bytes_of(line));
  (void)write_all(STDOUT_FILENO, bytes_of(line));
}

Result<void> start_file_log(const std::filesystem::path& folder) {
  auto log = FileLog::open(folder, now_utc);
  if (!log) return log.failure();
  std::shared_ptr<FileLog> shared = std::move(*log);
  log::set_sink([shared](const log::Record& record) { shared->write(record); });
  return {};
}

}  // namespace tsl::app
