// Counting the lines of an interval and the summary of those left out.
#include "sync/channel/quiet_log.h"

#include "base/log.h"

namespace tsl::sync {

void QuietLog::warn(const std::string& line) {
  const auto now = std::chrono::steady_clock::now();
  std::size_t left_out = 0;
  {
    std::lock_guard lock(mutex_);
    if (now - started_ >= interval_) {
      left_out = left_out_;
      started_ = now;
      written_ = 0;
      left_out_ = 0;
    }
    if (written_ == lines_) {
      ++left_out_;
      return;
    }
    ++written_;
  }
  if (left_out > 0) {
    log::warn(target_, "sync: {} more lines about {} were left out in {} s", left_out, subject_, interval_.count());
  }
  log::warn(target_, "{}", line);
}

}  // namespace tsl::sync
