#pragma once
// Calls through a dispatcher and what came back: each call's answers are counted, so a second
// answer to one call shows up as a failure instead of going unnoticed.
#include <condition_variable>
#include <cstddef>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch/dispatcher.h"

namespace tsl::dispatch::testing {

// "ok:<json>" or "error:<text>", so one string compares both sides of an answer.
inline std::string shown(const Answer& answer) { return answer ? "ok:" + *answer : "error:" + answer.error(); }

// Sends one call and waits for its answer.
inline std::string call(Dispatcher& dispatcher, std::string_view name, std::string_view args = "{}") {
  auto answered = std::make_shared<std::promise<std::string>>();
  auto future = answered->get_future();
  dispatcher.invoke(Invoke{std::string(name), std::string(args)},
                    [answered](Answer answer) { answered->set_value(shown(answer)); });
  return future.get();
}

// The answers of many calls, by the number the test gave each call.
class Answers {
 public:
  explicit Answers(std::size_t calls) : answers_(calls), counts_(calls, 0) {}

  Respond respond(std::size_t call) {
    return [this, call](Answer answer) {
      std::lock_guard lock(mutex_);
      answers_[call] = shown(answer);
      ++counts_[call];
      order_.push_back(call);
      changed_.notify_all();
    };
  }

  // Waits until every call has been answered at least once.
  void wait_all() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return order_.size() >= answers_.size(); });
  }

  std::vector<std::string> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  std::vector<int> counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
  }
  std::vector<std::size_t> order() const {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> answers_;
  std::vector<int> counts_;
  std::vector<std::size_t> order_;
};

}  // namespace tsl::dispatch::testing
