/*
 * Gathers the tail of the logs: the folder is listed, the files are sorted by their time, their
 * texts are split into one list of lines, and the end of that list is joined again. Trouble with a
 * single file leaves that file out and does not fail the call.
 */
#include <optional>
#include <string_view>

#include "base/fd.h"
#include "base/orders.h"
#include "base/unicode.h"
#include "config/data_dir.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/log_tail.h"

namespace tsl::diagnostics {

namespace {

// Lines end at each "\n", dropping a "\r" just before it; a last line without "\n" counts.
void append_lines(std::string_view text, std::vector<std::string>& lines) {
  std::size_t start = 0;
  while (start < text.size()) {
    // "a\r\nb" gives "a" and "b". "a\n" gives just "a", since start then equals the size and the
    // loop ends.
    std::size_t end = text.find('\n', start);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (ended && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
}

}  // namespace

Result<std::filesystem::path> log_folder() {
  auto data = config::resolve_app_data_dir();
  if (!data) return data.failure();
  return *data / "logs";
}

std::vector<LogFile> list_log_files(const std::filesystem::path& folder) {
  std::vector<LogFile> files;
  std::error_code error;
  // The error_code forms do not throw. An error while stepping ends the loop and keeps the files
  // found so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // extension() is the part from the last dot, so "app.log.1" has ".1" and is left out.
    if (it->path().extension() != ".log") continue;
    std::error_code time_error;
    const auto last_write = it->last_write_time(time_error);
    if (time_error) continue;
    files.push_back({last_write, it->path()});
  }
  return files;
}

std::string last_log_lines(const std::filesystem::path& folder, std::size_t count) {
  std::vector<LogFile> files = list_log_files(folder);
  stable_sort_by(files, [](const LogFile& f) { return LogFileOrderKey{f.last_write, f.path}; }, log_file_order);
  std::vector<std::string> lines;
  for (const LogFile& file : files) {
    std::error_code unreadable;
    const std::optional<std::string> text = read_whole_file(file.path, unreadable);
    if (text && is_valid_utf8(*text)) append_lines(*text, lines);
  }
  // Compared first because the unsigned difference would wrap: 250 lines with count 200 start at
  // index 50, 120 lines start at 0.
  const std::size_t first = lines.size() > count ? lines.size() - count : 0;
  std::string joined;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) joined.push_back('\n');
    joined += lines[i];
  }
  return joined;
}

}  // namespace tsl::diagnostics
