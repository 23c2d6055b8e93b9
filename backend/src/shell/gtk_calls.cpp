#include "shell/gtk_calls.h"

namespace tsl::shell {

namespace {

using Work = std::function<void()>;

gboolean run_work(gpointer data) {
  (*static_cast<Work*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_work(gpointer data) { delete static_cast<Work*>(data); }

}  // namespace

void post_to_gtk(Work work) {
  // GLib owns the work from here and drops it once it has run.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_work, std::make_unique<Work>(std::move(work)).release(),
                             drop_work);
}

void GtkCalls::forget(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  pending_.erase(id);
}

void GtkCalls::stop() {
  std::map<std::uint64_t, std::function<void()>> waiting;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    waiting.swap(pending_);
  }
  for (auto& [id, release] : waiting) release();
}

}  // namespace tsl::shell
