// The few lines an interval writes, and the summary of the rest at the next interval's first.
#include "sync/channel/quiet_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/log.h"

namespace tsl::sync {
namespace {

TEST(QuietLog, WritesAFewLinesAnIntervalAndThenHowManyWereLeftOut) {
  std::vector<std::string> lines;
  log::Sink before = log::set_sink([&](const log::Record& record) { lines.emplace_back(record.message); });
  QuietLog quiet("test", "failed connections", 3, std::chrono::seconds(1));
  for (int n = 0; n < 25; ++n) quiet.warn("line " + std::to_string(n));
  EXPECT_EQ(lines, (std::vector<std::string>{"line 0", "line 1", "line 2"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  quiet.warn("later");
  log::set_sink(std::move(before));
  EXPECT_EQ(lines, (std::vector<std::string>{"line 0", "line 1", "line 2",
                                             "sync: 22 more lines about failed connections were left out in 1 s",
                                             "later"}));
}

// One address's flood leaves the others their lines; past the first few sources of an interval,
// the rest share one budget, so that many sources cannot flood the log either.
TEST(QuietLog, EachSourceHasLinesOfItsOwnAndLaterOnesShareOneBudget) {
  std::vector<std::string> lines;
  log::Sink before = log::set_sink([&](const log::Record& record) { lines.emplace_back(record.message); });
  QuietLog quiet("test", "failed connections", 2, std::chrono::seconds(1), 2);
  for (int n = 0; n < 5; ++n) quiet.warn("10.0.0.1", "a " + std::to_string(n));
  quiet.warn("10.0.0.2", "b");
  for (const char* source : {"10.0.0.3", "10.0.0.4", "10.0.0.5"}) quiet.warn(source, source);
  EXPECT_EQ(lines, (std::vector<std::string>{"a 0", "a 1", "b", "10.0.0.3", "10.0.0.4"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  quiet.warn("10.0.0.2", "later");
  log::set_sink(std::move(before));
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
            (std::vector<std::string>{"sync: 1 more lines about failed connections were left out in 1 s",
                                      "sync: 3 more lines about failed connections from 10.0.0.1 were left out in 1 s",
                                      "later"}));
}

}  // namespace
}  // namespace tsl::sync
