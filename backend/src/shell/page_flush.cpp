#include "shell/page_flush.h"

#include <memory>
#include <utility>

#include "base/log.h"

namespace tsl::shell {

namespace {

constexpr std::string_view kTarget = "tessaline_lib::shell";

// The bridge script defines the function; a page that never loaded it answers at once.
constexpr char kFlushCall[] = "return await window.__tslBeforeClose();";

// Shared by the script's answer and the timer; whichever comes first finishes.
struct Flush {
  std::function<void()> done;
  guint timer = 0;

  void finish() {
    if (!done) return;
    if (timer != 0) g_source_remove(std::exchange(timer, 0));
    std::exchange(done, nullptr)();
  }
};

using FlushRef = std::shared_ptr<Flush>;

void on_answered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<FlushRef> flush(static_cast<FlushRef*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) {
    // Once the wait has run out, the window is gone and so is the call: nothing more to say.
    if ((*flush)->done) {
      log::warn(kTarget, "The page did not write its notes before the window closed: {}", error->message);
    }
    g_error_free(error);
  }
  (*flush)->finish();
}

gboolean on_limit(gpointer data) {
  auto& flush = *static_cast<FlushRef*>(data);
  log::warn(kTarget, "The page took too long to write its notes; the window closes without waiting");
  flush->timer = 0;
  flush->finish();
  return G_SOURCE_REMOVE;
}

void forget(gpointer data) { delete static_cast<FlushRef*>(data); }

}  // namespace

void flush_page(WebKitWebView* view, std::chrono::milliseconds limit, std::function<void()> done) {
  auto flush = std::make_shared<Flush>();
  flush->done = std::move(done);
  flush->timer = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()), on_limit,
                                    new FlushRef(flush), forget);
  webkit_web_view_call_async_javascript_function(view, kFlushCall, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_answered, new FlushRef(flush));
}

}  // namespace tsl::shell
