// Counting the lines of an interval by source and the summaries of those left out.
#include "sync/channel/quiet_log.h"

#include <utility>
#include <vector>

#include "base/log.h"

namespace tsl::sync {

// Under the lock, a call first starts a new interval if the old one has run out, collecting the
// counts of unwritten lines, then charges the line to a budget. Once a budget has lines_ written,
// further lines are only counted. Logging happens after the lock is released, summaries before the
// line itself.
void QuietLog::warn(std::string_view source, const std::string& line) {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::pair<std::string, std::size_t>> left_out;
  {
    std::lock_guard lock(mutex_);
    if (now - started_ >= interval_) {
      for (const auto& [from, budget] : budgets_) {
        if (budget.left_out > 0) left_out.emplace_back(from, budget.left_out);
      }
      started_ = now;
      budgets_.clear();
    }
    auto found = budgets_.find(source);
    if (found == budgets_.end()) {
      // The shared budget is not counted as a source: with sources_ at 2 and two named budgets, a
      // third source gets the empty name.
      const std::size_t own = budgets_.size() - budgets_.count(std::string_view{});
      found = budgets_.try_emplace(std::string(own < sources_ ? source : std::string_view{})).first;
    }
    Budget& budget = found->second;
    if (budget.written == lines_) {
      ++budget.left_out;
      return;
    }
    ++budget.written;
  }
  for (const auto& [from, count] : left_out) {
    if (from.empty()) {
      log::warn(target_, "sync: {} more lines about {} were left out in {} s", count, subject_, interval_.count());
    } else {
      log::warn(target_, "sync: {} more lines about {} from {} were left out in {} s", count, subject_, from,
                interval_.count());
    }
  }
  log::warn(target_, "{}", line);
}

}  // namespace tsl::sync
