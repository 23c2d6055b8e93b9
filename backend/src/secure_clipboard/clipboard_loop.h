#pragma once
// The GTK thread the clipboard works on. GTK may be used from one thread only: the thread that
// owns the default main context (the shell's, running gtk_main), or else a loop of this
// layer's own.
#include <functional>

#include "base/result.h"

namespace tsl::secure_clipboard {

// Runs `work` on the GTK thread and waits until it has run; called there, it runs at once. When
// no thread owns the default main context, a GTK main loop is started on a thread of its own;
// without a display the answer is "No clipboard is available (no display)" and `work` does not
// run.
Result<void> run_on_gtk_thread(const std::function<void()>& work);

// Called on the GTK thread once its main loop has ended for good: calls still waiting for it
// are released and later ones refused, with "The clipboard is gone: the window has closed",
// and their work never runs.
void stop_gtk_thread();

}  // namespace tsl::secure_clipboard
