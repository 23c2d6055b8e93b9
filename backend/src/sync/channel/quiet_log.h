#pragma once
// Warnings that someone outside can cause as often as they like (connections that have not proved
// who they are, records a paired device sends), at most a few per interval and source: the rest of
// an interval are counted and told in one line when the next interval's first one comes, so that a
// flood cannot push the log's older lines out. Each source (an address, a device) has lines of its
// own, so that one that floods does not silence the others; the first few sources of an interval
// have their own, later ones share one more budget, so that many sources do not flood either.
// Safe from any thread.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace tsl::sync {

class QuietLog {
 public:
  // `subject` completes the summary line: "… more lines about {subject} were left out …".
  QuietLog(std::string_view target, std::string_view subject, std::size_t lines, std::chrono::seconds interval,
           std::size_t sources = 1)
      : target_(target), subject_(subject), lines_(lines), interval_(interval), sources_(sources) {}

  void warn(const std::string& line) { warn({}, line); }
  // A line `source` caused; the summary names the source.
  void warn(std::string_view source, const std::string& line);

 private:
  struct Budget {
    std::size_t written = 0;
    std::size_t left_out = 0;
  };

  std::string_view target_;
  std::string_view subject_;
  std::size_t lines_;
  std::chrono::seconds interval_;
  std::size_t sources_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point started_{};
  // This interval's, by source; the empty source is the shared one.
  std::map<std::string, Budget, std::less<>> budgets_;
};

}  // namespace tsl::sync
