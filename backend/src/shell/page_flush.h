#pragma once
// Before the window goes, the page writes what it holds: the open note's last words may still wait
// for the editor's save delay. The page is asked once and waited for, within a bound, so that a
// page that hangs never keeps the window open.
#include <chrono>
#include <functional>

#include <webkit2/webkit2.h>

namespace tsl::shell {

// Long enough for a save of a large note on a slow disk; short enough that a close still feels
// like a close when the page does not answer.
inline constexpr std::chrono::milliseconds kPageFlushLimit{3000};

// On the GTK thread: runs the page's before-close handlers and calls `done` once, on the GTK
// thread, when they have finished, failed or taken longer than `limit`.
void flush_page(WebKitWebView* view, std::chrono::milliseconds limit, std::function<void()> done);

}  // namespace tsl::shell
