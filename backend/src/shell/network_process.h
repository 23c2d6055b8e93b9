#pragma once
// The web engine keeps what the page stores (localStorage: the settings, the look, the custom CSS,
// the calendar's view) in its network process, which writes it to disk lazily and at the latest
// when its connection to this process closes. Should this process end first, the engine's
// process may be gone before it has written, and what was stored last is lost; so the shell, once
// it has let go of the engine, waits for that process to end by itself.
#include <chrono>
#include <utility>
#include <vector>

#include "base/fd.h"

namespace tsl::shell {

// The engine's process writes within milliseconds when it is not starved; a machine under heavy
// load may need a second or two. Beyond this bound the application ends without waiting.
inline constexpr std::chrono::milliseconds kNetworkProcessEndLimit{3000};

// The engine's network processes this process started and which still ran when they were found,
// each held from then on, so that its end is seen whoever reaps it.
class NetworkProcesses {
 public:
  static NetworkProcesses find();

  // On the GTK thread, turning its loop meanwhile: answers whether each process ended within
  // `limit`.
  bool wait_for_end(std::chrono::milliseconds limit);

 private:
  explicit NetworkProcesses(std::vector<UniqueFd> handles) : handles_(std::move(handles)) {}

  std::vector<UniqueFd> handles_;  // process file descriptors
};

}  // namespace tsl::shell
