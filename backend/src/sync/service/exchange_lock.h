#pragma once
// The waits of sync tasks that must not block a runtime thread: the exchange lock that lets one
// sync exchange run at a time, and the notification that wakes every listener when listening is
// switched off. A waiter parks on a one-slot channel of its own executor, which the waker fills
// from any thread.
#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tsl::sync {

// The bool only keeps the signature clear of a fault of this asio with a lone error code.
using Wakeup = asio::experimental::concurrent_channel<void(asio::error_code, bool)>;

// Free or held; a release hands it to the longest waiter. A waiter whose task is destroyed while
// it waits must not exist: every task that waits runs to its end.
class ExchangeLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept;
    ~Guard() { release(); }
    void release();

   private:
    friend class ExchangeLock;
    explicit Guard(ExchangeLock* lock) : lock_(lock) {}
    ExchangeLock* lock_;
  };

  // Waits without a time limit.
  asio::awaitable<Guard> lock();
  // None at once when it is held.
  std::optional<Guard> try_lock();

 private:
  void unlock();

  std::mutex mutex_;
  bool held_ = false;
  std::deque<std::shared_ptr<Wakeup>> waiters_;
};

// Wakes every task that waits at the moment it fires; a task registers before it looks at what
// it waits for, so a notification between the look and the wait is not lost.
class StopNotification {
 public:
  // The channel the caller waits on; it stays registered until `forget`.
  std::shared_ptr<Wakeup> listen(const asio::any_io_executor& executor);
  void forget(const std::shared_ptr<Wakeup>& waiter);
  void notify_all();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<Wakeup>> waiters_;
};

}  // namespace tsl::sync
