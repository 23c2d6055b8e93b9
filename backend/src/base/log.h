#pragma once
// The one logging facade: each record carries a level, the target of the code that logs (its
// module path, such as "tessaline_lib::db") and its message, with CR and LF written as "\r" and
// "\n" so that a record stays one line. Records go to the installed sink; until the application
// installs its own, to standard output.
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tsl::log {

// In order of weight; records below Info are dropped before they reach the sink.
enum class Level { Error, Warn, Info, Debug };

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
};

using Sink = std::function<void(const Record&)>;

// Replaces the sink; answers the one it replaced, so a test can put it back.
Sink set_sink(Sink sink);
void write(Level level, std::string_view target, std::string_view message);

// "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message" at the given UTC time text (YYYY-MM-DDTHH:MM:SSZ).
std::string format_line(const Record& record, std::string_view utc_time);

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Error, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Warn, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Info, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Debug, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace tsl::log
