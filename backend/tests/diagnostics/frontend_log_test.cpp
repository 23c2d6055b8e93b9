/*
 * Checks how log_frontend turns a level word and a message from the page into one record with the
 * target "frontend". The cases cover the choice of level, the cut of long messages and the writing
 * of line breaks as text.
 */
#include <gtest/gtest.h>

#include "capture.h"
#include "diagnostics/diagnostics.h"

namespace tsl::diagnostics {
namespace {

using testing::CapturedLog;

struct LevelCase {
  std::string_view level;
  std::string_view written;
};

// A different case or a trailing space is enough to miss the match and fall back to INFO.
const LevelCase kLevels[] = {
    {"warn", "WARN"}, {"error", "ERROR"}, {"info", "INFO"}, {"Warn", "INFO"},
    {"WARN", "INFO"}, {"debug", "INFO"},  {"", "INFO"},     {"error ", "INFO"},
};

TEST(LogFrontend, OnlyExactlyWarnAndErrorChooseTheirLevels) {
  for (const auto& c : kLevels) {
    SCOPED_TRACE(c.level);
    CapturedLog log;
    log_frontend(c.level, "saved");
    EXPECT_EQ(log.lines, std::vector<std::string>{fmt::format("{}|frontend|saved", c.written)});
  }
}

TEST(LogFrontend, CutsTheMessageTo2000Characters) {
  // Characters, not bytes: "é" is two bytes and one character.
  std::string message;
  for (int i = 0; i < 2500; ++i) message += "é";
  CapturedLog log;
  log_frontend("info", message);
  ASSERT_EQ(log.lines.size(), 1u);
  // 2000 characters of two bytes each make 4000 bytes, so the cut never splits a character.
  EXPECT_EQ(log.lines[0], "INFO|frontend|" + message.substr(0, 4000));
}

TEST(LogFrontend, WritesLineBreaksAsTextSoAPageCannotForgeLines) {
  CapturedLog log;
  log_frontend("warn", "one\r\n[2024-01-01][00:00:00][tessaline_lib][ERROR] forged\ntwo\r");
  EXPECT_EQ(log.lines, std::vector<std::string>{
                           "WARN|frontend|one\\r\\n[2024-01-01][00:00:00][tessaline_lib][ERROR] forged\\ntwo\\r"});
}

TEST(LogFrontend, CountsTheCutBeforeTheLineBreaksAreWritten) {
  // 1998 letters and two line feeds make exactly 2000 characters, so "bc" is dropped. Each line
  // feed then becomes two characters, and the written text is 2002 long.
  const std::string message = std::string(1998, 'a') + "\n\nbc";
  CapturedLog log;
  log_frontend("info", message);
  EXPECT_EQ(log.lines, std::vector<std::string>{"INFO|frontend|" + std::string(1998, 'a') + "\\n\\n"});
}

}  // namespace
}  // namespace tsl::diagnostics
