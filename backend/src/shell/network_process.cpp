#include "shell/network_process.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include <glib-unix.h>
#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tsl::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNetworkProgram = "WebKitNetworkProcess";

// The parent's id from /proc/<pid>/stat; the command name before it may hold spaces and ")".
pid_t parent_of(const fs::path& entry) {
  std::ifstream stat(entry / "stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 4 >= line.size()) return 0;
  // ") S 1234 ...": the state, then the parent.
  const std::string_view rest = std::string_view(line).substr(close + 4);
  pid_t parent = 0;
  std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  return parent;
}

bool runs_network_program(const fs::path& entry) {
  std::error_code error;
  const fs::path program = fs::read_symlink(entry / "exe", error);
  return !error && program.filename() == kNetworkProgram;
}

struct Wait {
  std::size_t running = 0;
  bool out_of_time = false;
};

// One process's end, or the bound; each source removes itself when it fires.
struct Watch {
  Wait* wait;
  guint source = 0;
};

gboolean on_ended(gint, GIOCondition, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  watch->source = 0;
  --watch->wait->running;
  return G_SOURCE_REMOVE;
}

gboolean on_limit(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  watch->source = 0;
  watch->wait->out_of_time = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

NetworkProcesses NetworkProcesses::find() {
  std::vector<UniqueFd> handles;
  const pid_t self = getpid();
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (failure != std::errc() || end != name.data() + name.size()) continue;
    if (parent_of(entry.path()) != self || !runs_network_program(entry.path())) continue;
    // Through the system call itself: this C library's header declares the call for C only.
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) handles.emplace_back(handle);
  }
  return NetworkProcesses(std::move(handles));
}

bool NetworkProcesses::wait_for_end(std::chrono::milliseconds limit) {
  Wait wait{.running = handles_.size()};
  if (wait.running == 0) return true;
  std::vector<Watch> watches(handles_.size() + 1, Watch{.wait = &wait});
  // A process's descriptor becomes readable once the process has ended.
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    watches[i].source = g_unix_fd_add(handles_[i].get(), G_IO_IN, on_ended, &watches[i]);
  }
  watches.back().source = g_timeout_add(static_cast<guint>(limit.count()), on_limit, &watches.back());
  while (wait.running > 0 && !wait.out_of_time) g_main_context_iteration(nullptr, TRUE);
  // What has not fired must not outlive `watches`.
  for (const Watch& watch : watches) {
    if (watch.source != 0) g_source_remove(watch.source);
  }
  return wait.running == 0;
}

}  // namespace tsl::shell
