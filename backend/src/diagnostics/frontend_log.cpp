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

}  // namespace

void log_frontend(std::string_view level, std::string_view message) {
  // Cut first, so the limit counts the page's own characters; the log writes its line breaks as escapes.
  log::write(level_of(level), kTarget, truncate_chars(message, kMaxMessageChars));
}

}  // namespace tsl::diagnostics
