#include "secure_clipboard/clipboard_loop.h"

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <gtk/gtk.h>

namespace tsl::secure_clipboard {
namespace {

constexpr std::string_view kNoDisplay = "No clipboard is available (no display)";
constexpr std::string_view kStopped = "The clipboard is gone: the window has closed";

// The new thread owns the default context before GTK starts, so that nothing attached to it in
// between is dispatched by another thread.
void run_own_loop(std::promise<bool> ready) {
  GMainContext* context = g_main_context_default();
  g_main_context_acquire(context);
  if (!gtk_init_check(nullptr, nullptr)) {
    g_main_context_release(context);
    ready.set_value(false);
    return;
  }
  ready.set_value(true);
  gtk_main();
}

// One call handed to the GTK thread. It is shared with the queued source, which may outlive a
// waiter released by stop_gtk_thread.
struct Call {
  enum class Stage { kWaiting, kRunning, kDone, kReleased };

  explicit Call(const std::function<void()>& work) : work(work) {}

  const std::function<void()>& work;  // read only while the waiter waits
  std::mutex mutex;
  std::condition_variable changed;
  Stage stage = Stage::kWaiting;

  void move_to(Stage next) {
    std::lock_guard lock(mutex);
    stage = next;
    changed.notify_all();
  }

  // Done or released.
  Stage settled() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return stage == Stage::kDone || stage == Stage::kReleased; });
    return stage;
  }
};

struct Loop {
  std::mutex mutex;
  bool running = false;  // a loop serves the default context: the shell's or our own
  bool stopped = false;
  std::set<std::shared_ptr<Call>> waiting;
};

Loop& loop() {
  static Loop instance;
  return instance;
}

// Starts a loop when none runs; a failed start is tried again on the next call. Called with the
// loop's mutex held.
Result<void> ensure_loop(Loop& state) {
  if (state.running) return {};
  GMainContext* context = g_main_context_default();
  // The caller is the GTK thread itself, or another thread owns the default context: the
  // shell's GTK thread, whose loop then serves every call.
  if (g_main_context_is_owner(context) || !g_main_context_acquire(context)) {
    state.running = true;
    return {};
  }
  g_main_context_release(context);
  std::promise<bool> ready;
  auto started = ready.get_future();
  // It serves the clipboard until the process ends, so nothing joins it.
  std::thread(run_own_loop, std::move(ready)).detach();
  if (!started.get()) return fail(std::string(kNoDisplay));
  state.running = true;
  return {};
}

gboolean run_call(gpointer data) {
  Call& call = **static_cast<std::shared_ptr<Call>*>(data);
  {
    std::lock_guard lock(call.mutex);
    if (call.stage != Call::Stage::kWaiting) return G_SOURCE_REMOVE;
    call.stage = Call::Stage::kRunning;
  }
  call.work();
  call.move_to(Call::Stage::kDone);
  return G_SOURCE_REMOVE;
}

void drop_call(gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); }

}  // namespace

Result<void> run_on_gtk_thread(const std::function<void()>& work) {
  Loop& state = loop();
  std::shared_ptr<Call> call;
  {
    std::lock_guard lock(state.mutex);
    if (state.stopped) return fail(std::string(kStopped));
    if (auto started = ensure_loop(state); !started) return started;
    if (!g_main_context_is_owner(g_main_context_default())) {
      call = std::make_shared<Call>(work);
      state.waiting.insert(call);
    }
  }
  // On the GTK thread itself: at once, outside the lock, so that the work may hand on further
  // calls or stop the loop.
  if (!call) {
    work();
    return {};
  }
  // Always queued, never run here: once the loop has ended the context is free, and another
  // thread must not take it over while the GTK thread may still use GTK.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_call, std::make_unique<std::shared_ptr<Call>>(call).release(), drop_call);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  const Call::Stage stage = call->settled();
  {
    std::lock_guard lock(state.mutex);
    state.waiting.erase(call);
  }
  if (stage == Call::Stage::kReleased) return fail(std::string(kStopped));
  return {};
}

void stop_gtk_thread() {
  Loop& state = loop();
  std::lock_guard lock(state.mutex);
  state.stopped = true;
  // A call whose work runs now (it may be the one stopping) finishes normally.
  for (const auto& call : state.waiting) {
    std::lock_guard stage_lock(call->mutex);
    if (call->stage == Call::Stage::kWaiting) {
      call->stage = Call::Stage::kReleased;
      call->changed.notify_all();
    }
  }
}

}  // namespace tsl::secure_clipboard
