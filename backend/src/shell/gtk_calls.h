#pragma once
// Work handed from a command thread to the GTK thread, with the caller waiting for its result.
// The work may finish later (a dialog answers when the user closes it); once the window's loop
// has ended, every call still waiting is released with none, so no thread waits for ever.
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <glib.h>

namespace tsl::shell {

// Runs `work` on the GTK thread: at once when called there, else when its loop next turns.
void post_to_gtk(std::function<void()> work);

class GtkCalls {
 public:
  template <class T>
  using Finish = std::function<void(T)>;

  // Runs `start` on the GTK thread; it or a later callback calls the Finish it gets once. Must
  // not be called on the GTK thread itself. None when the loop ended before the work finished.
  template <class T>
  std::optional<T> wait_for(std::function<void(Finish<T>)> start) {
    // On the GTK thread the work could never run while this waits.
    if (g_main_context_is_owner(g_main_context_default())) return std::nullopt;
    auto call = std::make_shared<Call<T>>();
    auto answered = call->result.get_future();
    std::uint64_t id = 0;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return std::nullopt;
      id = next_id_++;
      pending_.emplace(id, [call] { call->settle(std::nullopt); });
    }
    Finish<T> finish = [this, call, id](T value) {
      call->settle(std::move(value));
      forget(id);
    };
    post_to_gtk([start = std::move(start), finish = std::move(finish)] { start(finish); });
    return answered.get();
  }

  // On the GTK thread once its loop has ended: releases every waiting call, refuses new ones.
  void stop();

 private:
  template <class T>
  struct Call {
    std::once_flag once;
    std::promise<std::optional<T>> result;
    void settle(std::optional<T> value) {
      std::call_once(once, [&] { result.set_value(std::move(value)); });
    }
  };

  void forget(std::uint64_t id);

  std::mutex mutex_;
  bool stopped_ = false;
  std::uint64_t next_id_ = 0;
  std::map<std::uint64_t, std::function<void()>> pending_;
};

}  // namespace tsl::shell
