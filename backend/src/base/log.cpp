#include "base/log.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "base/clock.h"

namespace tsl::log {

namespace {

// The facility's level: errors, warnings and information are written, debug records are not.
constexpr Level kWrittenLevel = Level::Info;

std::mutex sink_mutex;

void write_to_stdout(const Record& record) {
  std::string line = format_line(record, now_utc());
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

Sink& installed_sink() {
  static Sink sink = write_to_stdout;
  return sink;
}

std::string_view level_text(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
  }
  return "INFO";
}

// Line breaks as the two-character texts "\r" and "\n": paths and error texts from files or the
// page could otherwise forge lines of the log and of the diagnostics report.
std::string escape_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

Sink set_sink(Sink sink) {
  std::lock_guard held(sink_mutex);
  return std::exchange(installed_sink(), std::move(sink));
}

void write(Level level, std::string_view target, std::string_view message) {
  if (level > kWrittenLevel) return;
  const std::string one_line = escape_line_breaks(message);
  std::lock_guard held(sink_mutex);
  installed_sink()(Record{level, target, one_line});
}

std::string format_line(const Record& record, std::string_view utc_time) {
  // The time text is YYYY-MM-DDTHH:MM:SSZ; years past 9999 only widen the date part.
  std::size_t t = utc_time.find('T');
  std::string_view date = utc_time.substr(0, t);
  std::string_view time = utc_time.substr(t + 1, 8);
  return fmt::format("[{}][{}][{}][{}] {}", date, time, record.target, level_text(record.level), record.message);
}

}  // namespace tsl::log
