/*
 * Covers locks that remember a failure and a fixed order for taking them. An exception that
 * unwinds past a holder marks that one lock as failed, and later attempts get an error with the
 * lock's name while other slots still work. Builds with TSL_CHECK_LOCK_ORDER also abort when a
 * thread takes locks out of order.
 */
#include "state/named_lock.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "state/app_state.h"

namespace tsl {
namespace {

AppState make_state() { return AppState("/data/tessaline.vault", "/data/config.json"); }

TEST(NamedLock, AHolderEndedByAnExceptionFailsThatLockForGood) {
  AppState state = make_state();
  EXPECT_THROW(
      {
        auto held = lock_named(state.vault);
        ASSERT_TRUE(held);
        throw std::runtime_error("a command went wrong");
      },
      std::runtime_error);
  // The second attempt shows that reporting the failure does not clear it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto again = lock_named(state.vault);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "Failed to acquire vault lock");
  }
  // The failed lock was released again: another thread is not kept waiting.
  std::thread other([&] { EXPECT_EQ(lock_named(state.vault).error(), "Failed to acquire vault lock"); });
  other.join();
  // Every other slot goes on working.
  auto path = lock_named(state.db_path);
  ASSERT_TRUE(path);
  EXPECT_EQ(**path, "/data/tessaline.vault");
}

TEST(NamedLock, TheFixedNameFormsNameTheirLocks) {
  AppState state = make_state();
  // The holder must still be alive at the throw, because it is its destruction during unwinding
  // that marks the lock as failed. The lambda is generic since the slots hold different types.
  auto poison = [](auto& lock) {
    try {
      auto held = lock_named(lock);
      throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
  };
  poison(state.passphrase);
  poison(state.superseded_original);
  poison(state.boot_open_error);
  poison(state.auto_checkpoints);
  poison(state.lock_state);
  EXPECT_EQ(lock_passphrase(state).error(), "Failed to acquire passphrase lock");
  EXPECT_EQ(lock_superseded_original(state).error(), "Failed to acquire superseded original lock");
  EXPECT_EQ(lock_boot_open_error(state).error(), "Failed to acquire boot open error lock");
  EXPECT_EQ(lock_auto_checkpoints(state).error(), "Failed to acquire automatic-checkpoint lock");
  // A name passed by the caller takes the place of the slot's own in the message.
  EXPECT_EQ(lock_named(state.lock_state, "locked flag").error(), "Failed to acquire locked flag lock");
}

TEST(NamedLock, AFailedLockStillTakesNothingBack) {
  AppState state = make_state();
  try {
    auto held = lock_named(state.import_progress);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  // This form gives no error text, only an empty result for a failed lock; an unharmed one is
  // still taken.
  EXPECT_FALSE(state.import_progress.lock_unless_failed());
  EXPECT_TRUE(state.sync_reconciling.lock_unless_failed());
}

TEST(NamedLock, LocksTakenInTheGlobalOrderAreFine) {
  AppState state = make_state();
  auto path = lock_named(state.db_path);
  auto vault = lock_named(state.vault);
  auto reconciling = lock_named(state.sync_reconciling);
  auto locked = lock_named(state.lock_state);
  auto boot = lock_boot_open_error(state);
  auto passphrase = lock_passphrase(state);
  // All six are held at once by one thread here.
  EXPECT_TRUE(path && vault && reconciling && locked && boot && passphrase);
  // Released locks no longer count: taking a lower rank afterwards is fine.
  passphrase->release();
  boot->release();
  locked->release();
  // The path, vault and reconciling locks are still held, but they rank lower, so the order is
  // kept.
  auto locked_again = lock_named(state.lock_state);
  EXPECT_TRUE(locked_again);
}

#ifdef TSL_CHECK_LOCK_ORDER
TEST(NamedLockDeathTest, TakingALockOutOfOrderAborts) {
  // Runs each death test in a freshly started process, as forking is unreliable once other threads
  // exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  AppState state = make_state();
  EXPECT_DEATH(
      {
        auto vault = lock_named(state.vault);
        auto path = lock_named(state.db_path);
      },
      "lock order violated: taking \"DB path\" while holding \"vault\"");
  // Taking the same lock twice on one thread also breaks the order, so it aborts with a message
  // where it would otherwise hang.
  EXPECT_DEATH(
      {
        auto vault = lock_named(state.vault);
        auto again = lock_named(state.vault);
      },
      "lock order violated: taking \"vault\" while holding \"vault\"");
}
#endif

}  // namespace
}  // namespace tsl
