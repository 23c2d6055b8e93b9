#pragma once
// Values handed from the thread that makes them to one thread of its own that uses them, in the
// order they were made, so that the making of the next overlaps the use of the last: a walk
// that opens records and one that writes them each take their own core. Values go over in
// batches, so the lock is taken once per batch and not once per value; at most a few batches wait
// at a time, so a slow user holds back the maker rather than filling memory.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tsl {

template <class T>
class Handoff {
 public:
  // `use` runs on the handoff's own thread, once per value.
  explicit Handoff(std::function<void(T&&)> use) : use_(std::move(use)), thread_([this] { run(); }) {}
  Handoff(const Handoff&) = delete;
  Handoff& operator=(const Handoff&) = delete;
  ~Handoff() { finish_quietly(); }

  void push(T value) {
    batch_.push_back(std::move(value));
    if (batch_.size() >= kBatch) send();
  }

  // Waits until every value pushed was used; rethrows what `use` threw, which ends its uses.
  void finish() {
    finish_quietly();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  static constexpr std::size_t kBatch = 64;
  static constexpr std::size_t kWaitingBatches = 8;

  void send() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return waiting_.size() < kWaitingBatches; });
    waiting_.push_back(std::exchange(batch_, {}));
    ready_.notify_one();
  }

  void finish_quietly() {
    if (!thread_.joinable()) return;
    if (!batch_.empty()) send();
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }

  void run() {
    for (;;) {
      std::vector<T> batch;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return done_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        batch = std::move(waiting_.front());
        waiting_.pop_front();
      }
      room_.notify_one();
      // After a failure the values are still taken, so the maker never waits for room.
      if (failure_) continue;
      try {
        for (T& value : batch) use_(std::move(value));
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
  }

  std::function<void(T&&)> use_;
  std::vector<T> batch_;  // the maker's batch being filled
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::vector<T>> waiting_;
  bool done_ = false;
  std::exception_ptr failure_;  // written by the handoff's thread only, read after the join
  std::thread thread_;  // last: it starts once everything it reads is made
};

}  // namespace tsl
