// Eight callers hammer one sealed vault through one dispatcher with a mix of note commands, some
// of them as asynchronous tasks that take the same locks from the runtime's threads. Checked
// builds abort on a lock taken out of order, so a possible deadlock fails here as a crash.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "dispatch/platform.h"
#include "notes/fixture.h"
#include "notes/note_records.h"
#include "notes/text_updates.h"
#include "state/vault_gate.h"
#include "support/dispatch_harness.h"
#include "vault_files/verify.h"

namespace tsl::dispatch {
namespace {

using notes::testing::hex;
using notes::testing::id_of;
using notes::testing::note_meta;
using testing::call;
using testing::shown;

class LoadTest : public notes::testing::NotesTest {};

// Each caller makes its own note, then cycles through eight kinds of call until the deadline.
// Afterwards every one of those calls must have been answered exactly once, with success or
// refusal as expected, each caller's last text must still be in its note, and the vault check must
// find no problem.
TEST_F(LoadTest, ManyCallersGetEveryAnswerOnceAndLeaveTheVaultWhole) {
  install("load passphrase");
  // Needed first: the callers create their notes below this one, and the asynchronous updates
  // write to it.
  put_note(id_of(1), note_meta("Root"), "root");
  std::vector<Command> table = app::command_table();
  table.push_back(async_row("async_get_all_notes", [](AppState& state) -> asio::awaitable<Result<std::size_t>> {
    auto all = on_open_vault(state, notes::list_all_notes);
    if (!all) co_return all.failure();
    co_return all->size();
  }));
  table.push_back(async_row(
      "async_update_note",
      [](AppState& state, CheckedId note, std::string content) -> asio::awaitable<Result<bool>> {
        co_return notes::update_note(state, note.id, "async", content);
      },
      arg::Id{"id"}, arg::Required<std::string>{"content"}));

  constexpr int kCallers = 8;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // One list per caller, appended to by that caller's thread alone, so it needs no lock; the main
  // thread reads it after the join. The counters are shared pointers because an answer can arrive
  // after the round that made its counter has ended.
  std::vector<std::vector<std::shared_ptr<std::atomic<int>>>> counts(kCallers);
  // Answer callbacks need not run on the caller's thread, so these lists are written under
  // failures_mutex.
  std::vector<std::vector<std::string>> failures(kCallers);
  std::vector<std::string> own_notes(kCallers);
  std::vector<std::string> last_content(kCallers);
  std::atomic<int> created{0};
  std::mutex failures_mutex;
  {
    Dispatcher dispatcher(state(), std::move(table));
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
      callers.emplace_back([&, t] {
        const std::string made = call(dispatcher, "create_note", fmt::format(R"({{"title":"caller {}","parentId":"{}"}})", t, hex(1)));
        // The prefix ok:" is four characters long, so substr(4, 32) below takes the 32 digits of
        // the new id and leaves the closing quote.
        if (!made.starts_with("ok:\"")) {
          std::lock_guard lock(failures_mutex);
          failures[t].push_back(made);
          return;
        }
        ++created;
        const std::string note = made.substr(4, 32);
        own_notes[t] = note;
        for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
          std::string name, args;
          switch (i % 8) {
            case 0: name = "get_note", args = fmt::format(R"({{"id":"{}"}})", note); break;
            case 1:
              // Kept for the check after the loop. Caller 3 in round 9, for example, sends "text 9
              // of 3".
              last_content[t] = fmt::format("text {} of {}", i, t);
              name = "update_note", args = fmt::format(R"({{"id":"{}","title":"caller {}","content":"{}"}})", note, t, last_content[t]);
              break;
            // The key changes with the round, k2, then k10, then k18, so no fold key is sent twice
            // by one caller.
            case 2: name = "update_note_fold_state", args = fmt::format(R"({{"noteId":"{}","key":"k{}","collapsed":true}})", note, i); break;
            case 3: name = "get_all_notes", args = "{}"; break;
            case 4: name = "async_get_all_notes", args = "{}"; break;
            case 5: name = "create_note_snapshot", args = fmt::format(R"({{"noteId":"{}"}})", note); break;
            // All callers write to the shared root note here, so they contend for one record
            // without touching the notes whose last text is checked.
            case 6: name = "async_update_note", args = fmt::format(R"({{"id":"{}","content":"async"}})", hex(1)); break;
            default: name = "get_note", args = R"({"id":"short"})"; break;  // refused before any lock
          }
          auto count = std::make_shared<std::atomic<int>>(0);
          counts[t].push_back(count);
          auto answered = std::make_shared<std::promise<void>>();
          auto done = answered->get_future();
          const bool refused = i % 8 == 7;
          dispatcher.invoke(Invoke{name, args}, [&, t, count, answered, refused](Answer answer) {
            // A second set_value would throw, so only the first answer sets the promise. A
            // repeated answer still raises the count and fails the check for 1 at the end.
            if (count->fetch_add(1) == 0) answered->set_value();
            // The two flags are equal exactly when the outcome is wrong: a valid call that failed
            // (false, false) or the malformed id accepted (true, true).
            if (static_cast<bool>(answer) == refused) {
              std::lock_guard lock(failures_mutex);
              failures[t].push_back(shown(answer));
            }
          });
          if (i % 16 == 15) done.wait();  // keeps the queue short
        }
        // The last update of this caller comes before this call, so its text must be there.
        const std::string final_note = call(dispatcher, "get_note", fmt::format(R"({{"id":"{}"}})", note));
        // The text is empty if the deadline passed before round 1, and then there is nothing to
        // look for.
        if (!last_content[t].empty() && final_note.find(last_content[t]) == std::string::npos) {
          std::lock_guard lock(failures_mutex);
          failures[t].push_back("lost update: " + final_note);
        }
      });
    }
    // The threads use the dispatcher, so they must end before this block destroys it.
    for (std::thread& caller : callers) caller.join();
  }  // every accepted call is answered before the dispatcher is gone
  std::size_t calls = 0;
  for (int t = 0; t < kCallers; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(failures[t], std::vector<std::string>{});
    for (const auto& count : counts[t]) EXPECT_EQ(count->load(), 1);
    calls += counts[t].size();
  }
  // Guards against a run that passes because it did almost nothing: the callers together must have
  // made more than eight calls.
  EXPECT_GT(calls, std::size_t{kCallers});
  auto report = vault_files::verify_vault_now(state());
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE(report->problems.empty()) << json::encode(*report);
  // The root note plus one for each create_note that succeeded.
  EXPECT_EQ(report->notes, 1 + created.load());
}

}  // namespace
}  // namespace tsl::dispatch
