#include <string>

#include "base/log.h"
#include "base/text.h"
#include "diagnostics/diagnostics.h"

namespace tsl::diagnostics {

namespace {

constexpr std::string_view kTarget = "frontend";
constexpr std::size_t kMaxMessageChars = 2000;

log::Level level_of(std::string_view level) {
  if (level == "warn") return log::Level::Warn;
  if (level == "error") return log::Level::Error;
  return log::Level::Info;
}

// Line breaks as the two-character texts "\r" and "\n": one record stays one line of the log.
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

void log_frontend(std::string_view level, std::string_view message) {
  // Cut first, so the limit counts the page's own characters.
  log::write(level_of(level), kTarget, escape_line_breaks(truncate_chars(message, kMaxMessageChars)));
}

}  // namespace tsl::diagnostics
