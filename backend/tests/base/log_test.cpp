/*
 * Checks the layout of a log line, and that a record reaches the installed sink with its line
 * breaks escaped.
 */
#include "base/log.h"

#include <vector>

#include <gtest/gtest.h>

namespace tsl::log {
namespace {

TEST(Log, LinesCarryDateTimeTargetAndLevel) {
  EXPECT_EQ(format_line({Level::Warn, "tessaline_lib::db", "disk full"}, "2024-05-06T07:08:09Z"),
            "[2024-05-06][07:08:09][tessaline_lib::db][WARN] disk full");
  // A five-digit year moves the T, so date and time cannot be cut at fixed columns.
  EXPECT_EQ(format_line({Level::Error, "frontend", "x"}, "10000-01-01T00:00:00Z"),
            "[10000-01-01][00:00:00][frontend][ERROR] x");
}

TEST(Log, RecordsReachTheInstalledSink) {
  std::vector<std::string> seen;
  Sink previous = set_sink([&](const Record& record) {
    seen.push_back(fmt::format("{}|{}", record.target, record.message));
  });
  info("tessaline_lib", "opened {}", "a.vault");
  // The sink refers to seen, a local, so the previous sink must be back before the test ends.
  set_sink(std::move(previous));
  EXPECT_EQ(seen, std::vector<std::string>{"tessaline_lib|opened a.vault"});
}

// A path or an error text from a file or the page must not start a line of its own in the log.
TEST(Log, EveryRecordWritesLineBreaksAsEscapes) {
  std::vector<std::string> seen;
  Sink previous = set_sink([&](const Record& record) { seen.emplace_back(record.message); });
  warn("tessaline_lib::db", "Could not open {}: {}", "a\r\n[2024-01-01][00:00:00][x][ERROR] forged", "b\nc");
  error("tessaline_lib", "plain");
  set_sink(std::move(previous));
  // In the raw literal a break is written as a backslash and a letter, not as a control character.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      R"(Could not open a\r\n[2024-01-01][00:00:00][x][ERROR] forged: b\nc)", "plain"}));
}

}  // namespace
}  // namespace tsl::log
