#pragma once
// The application's one window: a GTK window holding the web view that shows the embedded front
// end, with the command bridge, the navigation guards, the developer tools and the native
// dialogs. Everything here runs on the GTK thread except what `platform()` hands out.
#include <filesystem>
#include <memory>

#include "base/result.h"
#include "dispatch/dispatcher.h"
#include "dispatch/platform.h"
#include "shell/context.h"
#include "state/event_sink.h"

namespace tsl::shell {

struct ShellOptions {
  // The web view keeps its storage (localStorage among it) in "webview" inside this folder.
  std::filesystem::path data_dir;
  // Lets a WebDriver session take over the window's web view; off unless asked for.
  bool automation = false;
  // The page leaves the user's stored custom CSS out for this run (a way back from CSS that hides it).
  bool without_custom_css = false;
};

class Shell {
 public:
  // Builds the window and its web view; GTK must be initialised. `context` must outlive it.
  static Result<std::unique_ptr<Shell>> create(const AppContext& context, const ShellOptions& options);
  // Drops every answer still on its way; call it after the dispatcher is gone.
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // The dialogs, the developer tools and the file-access scope, for commands on their own
  // threads. Once the window has closed, a dialog answers as closed without a choice.
  dispatch::Platform platform();
  // Events to the page's listeners, from any thread; dropped once the window has closed.
  EventSink event_sink();

  // Shows the window with the page and runs the loop until the window is closed. The page's
  // calls go to the shell's own plug-ins or to `dispatcher`.
  void run(dispatch::Dispatcher& dispatcher);

 private:
  struct Impl;
  explicit Shell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tsl::shell
