// The application: its window over the embedded front end, the commands behind it, and the one
// state they share, from the command line to the closing of the window.
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "app/command_table.h"
#include "app/file_log.h"
#include "app/startup.h"
#include "base/heap.h"
#include "base/log.h"
#include "config/data_dir.h"
#include "diagnostics/diagnostics.h"
#include "dispatch/dispatcher.h"
#include "dispatch/platform.h"
#include "shell/context.h"
#include "shell/shell.h"
#include "state/event_sink.h"
#include "sync/pairing/pairing_host.h"

namespace {

constexpr std::string_view kTarget = "tessaline_lib";

bool has_flag(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == flag) return true;
  }
  return false;
}

// GTK is usable, or the reason it is not.
tsl::Result<void> open_display(int& argc, char**& argv) {
  const char* x11 = ::getenv("DISPLAY");
  const char* wayland = ::getenv("WAYLAND_DISPLAY");
  const bool named = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
  if (!named) {
    return tsl::fail("neither DISPLAY nor WAYLAND_DISPLAY is set (start it in a desktop session, or under xvfb-run)");
  }
  if (!gtk_init_check(&argc, &argv)) {
    return tsl::fail("cannot open the display {}", x11 != nullptr && *x11 != '\0' ? x11 : wayland);
  }
  return {};
}

int failed(std::string_view text) {
  tsl::log::error(kTarget, "running the application failed: {}", text);
  std::fprintf(stderr, "running the application failed: %.*s\n", static_cast<int>(text.size()), text.data());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tsl;
  keep_large_buffers_apart();
  // "--data-dir" is read where the data folder is decided, from the process's own command line.
  const bool automation = has_flag(argc, argv, "--automation");
  const bool without_custom_css = has_flag(argc, argv, "--no-custom-css");

  if (auto display = open_display(argc, argv); !display) {
    std::fprintf(stderr, "Tessaline needs a graphical display: %s\n", display.error().c_str());
    return 1;
  }

  auto log_folder = diagnostics::log_folder();
  if (!log_folder) return failed(log_folder.error());
  if (auto logging = app::start_file_log(*log_folder); !logging) return failed(logging.error());

  auto context = shell::generated_context_on_large_stack();
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 1;
  }
  diagnostics::log_startup_banner();

  auto state = app::prepare_app_state();
  if (!state) return failed(state.error());
  auto data_dir = config::resolve_app_data_dir();
  if (!data_dir) return failed(data_dir.error());

  auto window = shell::Shell::create(*context, shell::ShellOptions{.data_dir = *data_dir, .automation = automation, .without_custom_css = without_custom_css});
  if (!window) return failed(window.error());
  // Sync work reaches the page's listeners through the window from here on.
  set_event_sink(**state, (*window)->event_sink());
  {
    // Gone before the shell and the state: it answers every call it accepted first.
    dispatch::Dispatcher dispatcher(**state, app::command_table((*window)->platform()));
    (*window)->run(dispatcher);
    // A code still shown must not keep the process, and its pairing port, alive.
    sync::end_pairing_hosts(**state);
    // A running listener would keep the runtime busy for ever; a sync run in flight ends by itself.
    if (auto stopped = (*state)->hooks.stop_sync_listener(**state); !stopped) {
      log::warn(kTarget, "the sync listener did not stop: {}", stopped.error());
    }
  }
  return 0;
}
