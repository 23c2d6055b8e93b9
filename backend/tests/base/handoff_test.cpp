#include "base/handoff.h"

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tsl {
namespace {

TEST(Handoff, UsesEveryValueInOrderOnAThreadOfItsOwn) {
  std::vector<std::string> used;
  std::thread::id user;
  // Not a multiple of the batch, so the last batch goes over only at finish.
  constexpr int kValues = 1'000;
  Handoff<std::string> handoff([&](std::string&& value) {
    user = std::this_thread::get_id();
    used.push_back(std::move(value));
  });
  std::vector<std::string> made;
  for (int i = 0; i < kValues; ++i) {
    made.push_back(std::to_string(i));
    handoff.push(made.back());
  }
  handoff.finish();
  EXPECT_EQ(used, made);
  EXPECT_NE(user, std::this_thread::get_id());
}

TEST(Handoff, AUseThatThrowsEndsTheUsesAndIsRethrownAtFinishWithoutHoldingBackTheMaker) {
  int used = 0;
  Handoff<int> handoff([&](int&& value) {
    if (value == 10) throw std::runtime_error("no room");
    ++used;
  });
  // Far more than the batches that may wait: a user that stopped taking them would block here.
  for (int i = 0; i < 100'000; ++i) handoff.push(int{i});
  EXPECT_THROW(handoff.finish(), std::runtime_error);
  EXPECT_EQ(used, 10);
}

}  // namespace
}  // namespace tsl
