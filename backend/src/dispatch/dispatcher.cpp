/*
 * Looks a call up by name and runs it in one of two places: sync commands queue for a single
 * thread, async ones become coroutines on a pool. Either way the argument text is zeroed before
 * the answer goes to `respond`, and an exception from the command becomes a failure answer. Both
 * places use the table and state by reference, so destruction waits for them before the runtime is
 * freed.
 */
#include "dispatch/dispatcher.h"

#include <exception>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "base/log.h"
#include "base/secure.h"

namespace tsl::dispatch {
namespace {

Failure describe_throw(std::string_view name, std::exception_ptr error) {
  // Rethrowing is how the text inside an exception_ptr is reached; a thrown value outside
  // std::exception has none to add.
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return fail("Command {} failed unexpectedly: {}", name, e.what());
  } catch (...) {
    return fail("Command {} failed unexpectedly", name);
  }
}

// A throw is no answer the page knows; it gets a text, the call is still answered, and the log
// keeps it as the failure it is.
Failure thrown(std::string_view name, std::exception_ptr error) {
  Failure failure = describe_throw(name, std::move(error));
  log::error("tessaline_lib::diagnostics", "panic: {}", failure.text);
  return failure;
}

Answer run_sync(const Command& command, AppState& state, const Invoke& invoke) {
  try {
    auto args = Args::parse(invoke);
    if (!args) return args.failure();
    return std::get<SyncHandler>(command.run)(state, *args);
  } catch (...) {
    return thrown(command.name, std::current_exception());
  }
}

// The invoke and respond are taken by value because the coroutine outlives the call that spawned
// it.
asio::awaitable<void> run_async(const Command& command, AppState& state, Invoke invoke, Respond respond) {
  // Declared outside the try so that the parsed arguments are destroyed, and thereby wiped, before
  // respond runs.
  std::optional<Answer> answer;
  std::exception_ptr error;
  try {
    auto args = Args::parse(invoke);
    if (!args) {
      answer = args.failure();
    } else {
      answer = co_await std::get<AsyncHandler>(command.run)(state, *args);
    }
  } catch (...) {
    error = std::current_exception();
  }
  wipe(invoke.args);
  // With no error the try ran to its end, so answer holds a value.
  respond(error ? Answer(thrown(command.name, error)) : std::move(*answer));
}

}  // namespace

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

struct Dispatcher::Runtime {
  Runtime(AppState& state, std::vector<Command> rows, std::size_t threads)
      : state(state), table(std::move(rows)), pool(threads) {
    // The map points into the table's elements, which stay put because the table is const. If a
    // name repeats, the first row wins.
    for (const Command& command : table) by_name.emplace(command.name, &command);
    // Started last, once the members it may use are built and the map is filled; lookups therefore
    // need no lock.
    commands_thread = std::thread([this] { commands.run(); });
  }

  AppState& state;
  const std::vector<Command> table;
  std::unordered_map<std::string_view, const Command*> by_name;
  asio::io_context commands;
  // Without this guard run() would return as soon as the queue was empty, and later sync commands
  // would never run.
  asio::executor_work_guard<asio::io_context::executor_type> keep_running = asio::make_work_guard(commands);
  std::thread commands_thread;
  asio::thread_pool pool;
};

Dispatcher::Dispatcher(AppState& state, std::vector<Command> table, std::size_t runtime_threads)
    : runtime_(std::make_unique<Runtime>(state, std::move(table), runtime_threads)) {}

Dispatcher::~Dispatcher() {
  // The queue drains before the thread ends, so nothing accepted goes unanswered.
  runtime_->keep_running.reset();
  // With the guard gone, run() returns once the queue is empty.
  runtime_->commands_thread.join();
  runtime_->pool.join();
}

// The argument text may hold passphrases and secrets: it is zeroed once the command has read it.
void Dispatcher::invoke(Invoke invoke, Respond respond) {
  const auto found = runtime_->by_name.find(invoke.name);
  if (found == runtime_->by_name.end()) {
    wipe(invoke.args);
    respond(fail(command_not_found(invoke.name)));
    return;
  }
  const Command& command = *found->second;
  if (std::holds_alternative<AsyncHandler>(command.run)) {
    // The call returns without waiting; the result arrives through respond, so the completion
    // itself is discarded.
    asio::co_spawn(runtime_->pool, run_async(command, runtime_->state, std::move(invoke), std::move(respond)),
                   asio::detached);
    return;
  }
  // The lambda is mutable because it wipes its own copy of the arguments. respond runs on the
  // command thread too, so a slow one delays the sync commands behind it.
  asio::post(runtime_->commands, [this, &command, invoke = std::move(invoke), respond = std::move(respond)]() mutable {
    Answer answer = run_sync(command, runtime_->state, invoke);
    wipe(invoke.args);
    respond(std::move(answer));
  });
}

}  // namespace tsl::dispatch
