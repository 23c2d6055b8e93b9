#pragma once
// Warnings that someone outside can cause as often as they like (connections that have not proved
// who they are, records a paired device sends), at most a few per interval: the rest of an interval
// are counted and told in one line when the next interval's first one comes, so that a flood cannot
// push the log's older lines out. Safe from any thread.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace tsl::sync {

class QuietLog {
 public:
  // `subject` completes the summary line: "… more lines about {subject} were left out …".
  QuietLog(std::string_view target, std::string_view subject, std::size_t lines, std::chrono::seconds interval)
      : target_(target), subject_(subject), lines_(lines), interval_(interval) {}

  void warn(const std::string& line);

 private:
  std::string_view target_;
  std::string_view subject_;
  std::size_t lines_;
  std::chrono::seconds interval_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point started_{};
  std::size_t written_ = 0;
  std::size_t left_out_ = 0;
};

}  // namespace tsl::sync
