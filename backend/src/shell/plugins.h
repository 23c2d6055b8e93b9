#pragma once
// The shell's own "plugin:" calls of the page: file dialogs, plain-text clipboard, the file name
// of a path and the window title. Any other "plugin:" name is answered as an unknown command.
#include <gtk/gtk.h>

#include "dispatch/dispatcher.h"
#include "shell/dialogs.h"
#include "shell/file_scope.h"

namespace tsl::shell {

// On the GTK thread; `window` is the main window while it exists, else null.
void handle_plugin_call(const dispatch::Invoke& invoke, dispatch::Respond respond, GtkWindow* window,
                        FileDialogs& dialogs, FileScope& scope);

}  // namespace tsl::shell
