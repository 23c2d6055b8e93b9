#pragma once
// The one door between the page and the backend: matches a command name byte for byte against
// the table and answers every call exactly once through its callback. Synchronous commands run
// one at a time, in the order they arrived, on the command thread; asynchronous ones run as tasks
// on the runtime's pool. A body that throws is answered with a text like any failure, and the
// named lock it held stays poisoned.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/args.h"
#include "dispatch/command.h"
#include "state/app_state.h"

namespace tsl::dispatch {

// Called once per invoke, from the command thread or a runtime thread.
using Respond = std::function<void(Answer)>;

// "Command {} not found": the answer for a name that no row has.
std::string command_not_found(std::string_view name);

class Dispatcher {
 public:
  // The rows' names must be unique. `runtime_threads` is the size of the runtime's pool.
  Dispatcher(AppState& state, std::vector<Command> table, std::size_t runtime_threads = 4);
  // Answers every call already accepted, then stops both threads of work.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Queues the command (or answers the not-found text at once); never blocks on a body.
  void invoke(Invoke invoke, Respond respond);

 private:
  struct Runtime;
  std::unique_ptr<Runtime> runtime_;
};

}  // namespace tsl::dispatch
