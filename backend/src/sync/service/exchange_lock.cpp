// The exchange lock's hand-over and the stop notification.
#include "sync/service/exchange_lock.h"

#include <algorithm>

#include <asio/use_awaitable.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/this_coro.hpp>

namespace tsl::sync {

namespace {
// A named token: GCC 12 destroys a temporary of a co_await expression twice.
constexpr auto kAsTuple = asio::experimental::as_tuple(asio::use_awaitable);
}  // namespace

// A guard that still holds a lock gives it up first, which may wake a waiter. The other guard is
// left empty, so its destructor unlocks nothing.
ExchangeLock::Guard& ExchangeLock::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    lock_ = std::exchange(other.lock_, nullptr);
  }
  return *this;
}

void ExchangeLock::Guard::release() {
  // The pointer is cleared before the unlock, so the destructor after an explicit release does
  // nothing.
  if (lock_ != nullptr) std::exchange(lock_, nullptr)->unlock();
}

asio::awaitable<ExchangeLock::Guard> ExchangeLock::lock() {
  const auto executor = co_await asio::this_coro::executor;
  auto waiter = std::make_shared<Wakeup>(executor, 1);
  {
    std::lock_guard lock(mutex_);
    if (!held_) {
      held_ = true;
      co_return Guard(this);
    }
    // Queued under the same mutex as the look at `held_`, so a release either finds this waiter or
    // has already freed the lock. The channel's one slot keeps a hand-over that comes before the
    // receive below has begun.
    waiters_.push_back(waiter);
  }
  // The releaser leaves the lock held and hands it over here.
  co_await waiter->async_receive(kAsTuple);
  co_return Guard(this);
}

std::optional<ExchangeLock::Guard> ExchangeLock::try_lock() {
  std::lock_guard lock(mutex_);
  if (held_) return std::nullopt;
  held_ = true;
  return Guard(this);
}

void ExchangeLock::unlock() {
  std::lock_guard lock(mutex_);
  // Only an empty queue frees the lock. With a waiter `held_` stays true, so a `try_lock` between
  // the hand-over and the waiter's resumption fails instead of jumping the line.
  if (waiters_.empty()) {
    held_ = false;
    return;
  }
  std::shared_ptr<Wakeup> next = std::move(waiters_.front());
  waiters_.pop_front();
  next->try_send(asio::error_code{}, true);
}

std::shared_ptr<Wakeup> StopNotification::listen(const asio::any_io_executor& executor) {
  auto waiter = std::make_shared<Wakeup>(executor, 1);
  std::lock_guard lock(mutex_);
  waiters_.push_back(waiter);
  return waiter;
}

void StopNotification::forget(const std::shared_ptr<Wakeup>& waiter) {
  std::lock_guard lock(mutex_);
  std::erase(waiters_, waiter);
}

void StopNotification::notify_all() {
  std::lock_guard lock(mutex_);
  // Waiters stay registered until they call `forget`.
  for (const auto& waiter : waiters_) waiter->try_send(asio::error_code{}, true);
}

}  // namespace tsl::sync
