/*
 * Checks the records that the start-up banner and the failure hook leave in the log. Cases that
 * end the process run as death tests, whose child prints records to standard error for a pattern
 * to match. The others stay in the process and read their records back through a CapturedLog.
 */
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/app_identity.h"
#include "capture.h"
#include "diagnostics/diagnostics.h"

namespace tsl::diagnostics {
namespace {

using testing::CapturedLog;

TEST(StartupBanner, LogsTheVersion) {
  CapturedLog log;
  log_startup_banner();
  EXPECT_EQ(log.lines,
            std::vector<std::string>{fmt::format("INFO|tessaline_lib::diagnostics|Tessaline {} started", kAppVersion)});
}

// In the dying process: records go to standard error, where the death test reads them.
void log_to_stderr() {
  // The level is left out here, so the patterns below start at the target.
  log::set_sink([](const log::Record& r) {
    std::fprintf(stderr, "%.*s|%.*s\n", static_cast<int>(r.target.size()), r.target.data(),
                 static_cast<int>(r.message.size()), r.message.data());
  });
}

// An exception that leaves a thread's function makes the runtime call std::terminate, which runs
// the hook. The pattern wants the runtime's own message right after the panic line, so the hook
// must call the handler it replaced.
TEST(FailureHookDeathTest, LogsTheUncaughtExceptionThenHandsItOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        log_to_stderr();
        // A second start-up banner must not chain the hook to itself.
        log_startup_banner();
        log_startup_banner();
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      "tessaline_lib::diagnostics\\|panic: std::runtime_error: boom\n"
      "terminate called after throwing an instance of 'std::runtime_error'");
}

TEST(FailureHookDeathTest, DescribesATerminateWithoutAnException) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        log_to_stderr();
        log_startup_banner();
        std::terminate();
      },
      "tessaline_lib::diagnostics\\|panic: terminate called without an active exception\n");
}

// An int has no what() text, so the hook names the type instead.
TEST(FailureHookDeathTest, NamesAnExceptionThatIsNoStandardOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        log_to_stderr();
        log_startup_banner();
        std::thread([] { throw 42; }).join();
      },
      "tessaline_lib::diagnostics\\|panic: uncaught exception of type int\n");
}

TEST(FailureHook, LogsAtErrorLevel) {
  CapturedLog log;
  log_failure("src/notes/tree.cpp:12: index out of range");
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"ERROR|tessaline_lib::diagnostics|panic: src/notes/tree.cpp:12: index out of range"});
}

}  // namespace
}  // namespace tsl::diagnostics
