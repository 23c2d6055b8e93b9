#pragma once
// A slot of shared state behind its own lock, taken by name. A holder that is ended by an
// exception marks the lock failed for good: every later taker gets "Failed to acquire {} lock"
// instead of a half-changed value, and the rest of the application keeps working.
//
// Every lock has a rank in one global order (see app_state.h). In builds with
// TSL_CHECK_LOCK_ORDER a thread that takes a lock while holding one of equal or higher rank
// aborts at once, so a possible deadlock shows up as a failing test instead of a hang.
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace tsl {

class LockBase {
 public:
  LockBase(std::string_view name, int rank) : name_(name), rank_(rank) {}
  LockBase(const LockBase&) = delete;
  LockBase& operator=(const LockBase&) = delete;

  std::string_view name() const { return name_; }
  int rank() const { return rank_; }

 protected:
  // Takes the mutex (checking the order first); false when the lock is marked failed, in which
  // case the mutex is already released again.
  bool acquire();
  // Releases the mutex, marking the lock failed when the holder is being unwound.
  void release(int uncaught_at_acquire);

 private:
  std::mutex mutex_;
  std::string_view name_;
  int rank_;
  bool failed_ = false;
};

template <class T>
class NamedLock;

// Holds one lock until it is destroyed or released; gives access to the slot's value.
template <class T>
class LockGuard {
 public:
  LockGuard(LockGuard&& other) noexcept
      : lock_(std::exchange(other.lock_, nullptr)), uncaught_(other.uncaught_) {}
  LockGuard& operator=(LockGuard&&) = delete;
  ~LockGuard() { release(); }

  T& operator*() const { return lock_->value_; }
  T* operator->() const { return &lock_->value_; }
  void release() {
    if (lock_ != nullptr) std::exchange(lock_, nullptr)->release(uncaught_);
  }

 private:
  friend class NamedLock<T>;
  explicit LockGuard(NamedLock<T>& lock) : lock_(&lock), uncaught_(std::uncaught_exceptions()) {}

  NamedLock<T>* lock_;
  int uncaught_;
};

template <class T>
class NamedLock : public LockBase {
 public:
  template <class... Args>
  NamedLock(std::string_view name, int rank, Args&&... initial)
      : LockBase(name, rank), value_(std::forward<Args>(initial)...) {}

  // The held lock, or "Failed to acquire {} lock" with the name the caller knows it by.
  Result<LockGuard<T>> lock(std::string_view name_in_errors) {
    if (!acquire()) return fail("Failed to acquire {} lock", name_in_errors);
    return LockGuard<T>(*this);
  }
  // The held lock, or none when it is marked failed: for putting a value back, where a failed
  // lock means the value is dropped rather than stored.
  std::optional<LockGuard<T>> lock_unless_failed() {
    if (!acquire()) return std::nullopt;
    return LockGuard<T>(*this);
  }

 private:
  friend class LockGuard<T>;
  T value_;
};

template <class T>
Result<LockGuard<T>> lock_named(NamedLock<T>& lock) {
  return lock.lock(lock.name());
}

// The same lock under another name in the error text.
template <class T>
Result<LockGuard<T>> lock_named(NamedLock<T>& lock, std::string_view name_in_errors) {
  return lock.lock(name_in_errors);
}

}  // namespace tsl
