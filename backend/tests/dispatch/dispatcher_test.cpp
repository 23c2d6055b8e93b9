/*
 * Checks the dispatcher from the call to the answer: finding the row by name, running synchronous
 * and asynchronous bodies, and turning failures and exceptions into error answers. Tests build a
 * table of small commands, move it into a Dispatcher and collect the answers by index through
 * Answers, or one at a time through call(). Several tests put the dispatcher in an inner block, so
 * that it has stopped before they read what its threads wrote. The state and any variables
 * captured by command bodies must outlive the dispatcher.
 */
#include "dispatch/dispatcher.h"

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "base/log.h"
#include "dispatch/platform.h"
#include "support/dispatch_harness.h"
#include "support/temp_dir.h"

namespace tsl::dispatch {
namespace {

using testing::Answers;
using testing::call;

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() : state_(dir_ / "a.vault", dir_ / "config.json") {}

  // Comes before state_, which is built from paths inside it.
  tsl::testing::TempDir dir_;
  AppState state_;
  // Atomic, since a body may run on a thread other than the test's.
  std::atomic<int> body_runs_{0};
};

TEST_F(DispatcherTest, OnlyTheExactNameMatches) {
  Dispatcher dispatcher(state_, app::command_table());
  for (std::string_view name : {"get_Note", "get_note ", "get_notex", "", "plugin:dialog|open"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(dispatcher, name), fmt::format("error:Command {} not found", name));
  }
  // A missing key is reported for this row by name, which shows that the exact name was found and
  // argument reading had begun.
  EXPECT_EQ(call(dispatcher, "get_note", "{}"),
            "error:invalid args `id` for command `get_note`: command get_note missing required key id");
}

// Covers returned failures, exceptions from both kinds of body, unreadable arguments and an
// unknown name. The calls are sent without waiting in between, so each answer is matched to its
// case by index and not by arrival.
TEST_F(DispatcherTest, EveryCallIsAnsweredOnceWhateverItsBodyDoes) {
  std::vector<Command> table;
  table.push_back(sync_row("fails_sync", [](AppState&) -> Result<void> { return fail("Note not found"); }));
  table.push_back(sync_row("throws_sync", [](AppState&) -> Result<void> { throw std::runtime_error("boom"); }));
  table.push_back(async_row(
      "async_echo",
      [this](AppState&, std::string word) -> asio::awaitable<Result<std::string>> {
        ++body_runs_;
        co_return word;
      },
      arg::Required<std::string>{"word"}));
  table.push_back(async_row(
      "throws_async",
      [](AppState&) -> asio::awaitable<Result<void>> {
        throw std::logic_error("bad state");
        // Never reached, but needed: the co_return makes this lambda a coroutine. Without it the
        // exception would be thrown by the plain call that should produce the awaitable, and not
        // from inside the awaited body.
        co_return Result<void>();
      }));
  struct Case {
    std::string_view name;
    std::string_view args;
    std::string_view answer;
  };
  const Case cases[] = {
      {"fails_sync", "{}", "error:Note not found"},
      {"throws_sync", "{}", "error:Command throws_sync failed unexpectedly: boom"},
      {"async_echo", R"({"word":"hi"})", R"(ok:"hi")"},
      {"async_echo", "{}", "error:invalid args `word` for command `async_echo`: command async_echo missing required key word"},
      {"async_echo", R"({"word":null})",
       "error:invalid args `word` for command `async_echo`: invalid type: null, expected a string"},
      {"throws_async", "{}", "error:Command throws_async failed unexpectedly: bad state"},
      {"not_a_command", "{}", "error:Command not_a_command not found"},
  };
  Answers answers(std::size(cases));
  {
    Dispatcher dispatcher(state_, std::move(table));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      dispatcher.invoke(Invoke{std::string(cases[i].name), std::string(cases[i].args)}, answers.respond(i));
    }
    // Waits for the answers before the block ends. The counts are read after the dispatcher is
    // gone, so a second answer to the same call would show up as 2.
    answers.wait_all();
  }  // the dispatcher has stopped: nothing can come late
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(answers.answers()[i], cases[i].answer);
    EXPECT_EQ(answers.counts()[i], 1);
  }
  // Of the three async_echo calls just one has a readable word, so the body must have run once.
  EXPECT_EQ(body_runs_, 1) << "an asynchronous body runs only when its arguments were read";
}

TEST_F(DispatcherTest, AThrowingBodyIsLoggedAsAPanic) {
  std::vector<Command> table;
  table.push_back(sync_row("throws_sync", [](AppState&) -> Result<void> { throw std::runtime_error("boom"); }));
  table.push_back(async_row("throws_async", [](AppState&) -> asio::awaitable<Result<void>> {
    throw std::logic_error("bad state");
    co_return Result<void>();
  }));
  // Guards the list below, as the two kinds of command may log from different threads.
  std::mutex seen_mutex;
  std::vector<std::string> seen;
  log::Sink previous = log::set_sink([&](const log::Record& record) {
    std::lock_guard held(seen_mutex);
    seen.push_back(fmt::format("{}|{}|{}", static_cast<int>(record.level), record.target, record.message));
  });
  {
    Dispatcher dispatcher(state_, std::move(table));
    // call() returns the answer, so the first command has finished before the second starts and
    // the order of the records is fixed.
    call(dispatcher, "throws_sync");
    call(dispatcher, "throws_async");
  }
  // The sink refers to locals of this test, so it is replaced only after the dispatcher has
  // stopped and before those locals go away.
  log::set_sink(std::move(previous));
  const std::string error = std::to_string(static_cast<int>(log::Level::Error));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      error + "|tessaline_lib::diagnostics|panic: Command throws_sync failed unexpectedly: boom",
                      error + "|tessaline_lib::diagnostics|panic: Command throws_async failed unexpectedly: bad state"}));
}

// An exception thrown while a guard is held poisons that lock for later commands. The test asks
// for a note before and after: first the answer is that no database is open, then that the lock
// failed. A command using a different lock still works.
TEST_F(DispatcherTest, APoisonedVaultLockFailsVaultCommandsAndSparesTheOtherLocks) {
  std::vector<Command> table = app::command_table();
  // The guard is destroyed while the exception unwinds, which is what marks the vault lock as
  // failed.
  table.push_back(sync_row("throws_holding_vault", [](AppState& state) -> Result<void> {
    auto held = lock_named(state.vault);
    if (!held) return held.failure();
    throw std::runtime_error("while holding the vault");
  }));
  table.push_back(sync_row("read_import_progress", [](AppState& state) -> Result<std::string> {
    auto held = lock_named(state.import_progress);
    if (!held) return held.failure();
    return (*held)->phase;
  }));
  Dispatcher dispatcher(state_, std::move(table));
  const std::string id(32, '1');
  EXPECT_EQ(call(dispatcher, "get_note", fmt::format(R"({{"id":"{}"}})", id)),
            "error:No database is open — pick or create one from the database menu");
  EXPECT_EQ(call(dispatcher, "throws_holding_vault"),
            "error:Command throws_holding_vault failed unexpectedly: while holding the vault");
  for (std::string_view name : {"get_all_notes", "history_snapshot_counts", "preview_orphaned_blobs"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(dispatcher, name), "error:Failed to acquire vault lock");
  }
  EXPECT_EQ(call(dispatcher, "get_note", fmt::format(R"({{"id":"{}"}})", id)), "error:Failed to acquire vault lock");
  // The import progress has a lock of its own; its phase is still empty, hence the empty JSON
  // string.
  EXPECT_EQ(call(dispatcher, "read_import_progress"), R"(ok:"")");
  // Argument errors come before any lock is taken.
  EXPECT_EQ(call(dispatcher, "get_note", R"({"id":"abc"})"), "error:item id must be 32 hex characters, got 3");
}

// Two things could go wrong and are watched separately: bodies overlapping in time, and bodies
// running on different threads. Either one sets the same flag.
TEST_F(DispatcherTest, SynchronousCommandsRunOneAtATimeInTheOrderSent) {
  constexpr std::size_t kCalls = 300;
  std::vector<std::size_t> ran;  // written only by the command thread
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::thread::id runner;
  std::vector<Command> table;
  table.push_back(sync_row(
      "record_call",
      [&](AppState&, std::int64_t index) -> Result<void> {
        // fetch_add returns the value before the addition, so anything but 0 means another body is
        // still between this line and the matching fetch_sub.
        if (inside.fetch_add(1) != 0) overlapped = true;
        // The first call records its thread, and later calls are compared with it.
        if (ran.empty()) runner = std::this_thread::get_id();
        if (runner != std::this_thread::get_id()) overlapped = true;
        ran.push_back(static_cast<std::size_t>(index));
        // Gives other threads a chance to run while the counter is raised, so an overlap is more
        // likely to be noticed.
        std::this_thread::yield();
        inside.fetch_sub(1);
        return {};
      },
      arg::Required<std::int64_t>{"index"}));
  Answers answers(kCalls);
  {
    Dispatcher dispatcher(state_, std::move(table));
    for (std::size_t i = 0; i < kCalls; ++i) {
      dispatcher.invoke(Invoke{"record_call", fmt::format(R"({{"index":{}}})", i)}, answers.respond(i));
    }
    answers.wait_all();
  }
  // The expected order is 0 to 299. It is compared with the order in which the bodies ran and,
  // separately, with the order in which the answers arrived.
  std::vector<std::size_t> sent(kCalls);
  for (std::size_t i = 0; i < kCalls; ++i) sent[i] = i;
  EXPECT_EQ(ran, sent);
  EXPECT_EQ(answers.order(), sent);
  EXPECT_FALSE(overlapped);
  // The bodies must not run on the thread that calls invoke.
  EXPECT_NE(runner, std::this_thread::get_id());
}

// The first command blocks until the second one releases it. If asynchronous calls queued behind
// synchronous ones, neither would finish and the test would hang rather than fail.
TEST_F(DispatcherTest, AsynchronousCommandsDoNotWaitBehindASynchronousOne) {
  std::promise<void> released;
  // A shared future can be copied into the command's lambda and waited on through a const object;
  // a plain future allows neither.
  auto release = released.get_future().share();
  std::vector<Command> table;
  table.push_back(sync_row("wait_for_release", [release](AppState&) -> Result<void> {
    release.wait();
    return {};
  }));
  // A promise can be fulfilled once, so this command must be sent a single time. It is captured by
  // reference and therefore has to outlive the dispatcher.
  table.push_back(async_row("release_sync", [&released](AppState&) -> asio::awaitable<Result<void>> {
    released.set_value();
    co_return Result<void>();
  }));
  Answers answers(2);
  {
    Dispatcher dispatcher(state_, std::move(table));
    dispatcher.invoke(Invoke{"wait_for_release"}, answers.respond(0));
    dispatcher.invoke(Invoke{"release_sync"}, answers.respond(1));
    answers.wait_all();  // returns only because the second call ran while the first waited
  }
  EXPECT_EQ(answers.answers(), (std::vector<std::string>{"ok:null", "ok:null"}));
}

}  // namespace
}  // namespace tsl::dispatch
