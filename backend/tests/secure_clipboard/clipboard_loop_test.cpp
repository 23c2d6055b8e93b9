// The GTK thread of the clipboard layer on a real X display (the test runs under an Xvfb of its
// own). No shell runs here, so the layer starts its own loop.
#include "secure_clipboard/clipboard_loop.h"

#include <future>
#include <optional>
#include <thread>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

namespace tsl::secure_clipboard {
namespace {

TEST(ClipboardLoop, WorkRunsOnTheGtkThreadAndCallsFromThereRunAtOnce) {
  std::thread::id gtk_thread;
  bool owner = false;
  bool nested = false;
  auto ran = run_on_gtk_thread([&] {
    gtk_thread = std::this_thread::get_id();
    owner = g_main_context_is_owner(g_main_context_default());
    auto inner = run_on_gtk_thread([&] { nested = std::this_thread::get_id() == gtk_thread; });
    EXPECT_TRUE(inner) << inner.error();
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_NE(gtk_thread, std::this_thread::get_id());
  EXPECT_TRUE(owner);
  EXPECT_TRUE(nested) << "the nested call did not run at once on the GTK thread";
}

// Last in this file: nothing runs on the GTK thread once it has stopped.
TEST(ClipboardLoop, StoppingReleasesWaitingCallsAndRefusesLaterOnes) {
  std::promise<void> calling;
  bool late_work_ran = false;
  std::optional<Result<void>> late;
  std::thread other;
  auto ran = run_on_gtk_thread([&] {
    // The GTK thread is busy here, so the other call waits for it, or finds it stopped already.
    other = std::thread([&] {
      calling.set_value();
      late = run_on_gtk_thread([&] { late_work_ran = true; });
    });
    calling.get_future().wait();
    stop_gtk_thread();
  });
  EXPECT_TRUE(ran) << "the call that stopped the thread still finishes";
  other.join();
  ASSERT_TRUE(late.has_value());
  ASSERT_FALSE(*late);
  EXPECT_EQ(late->error(), "The clipboard is gone: the window has closed");
  EXPECT_FALSE(late_work_ran);
  auto refused = run_on_gtk_thread([] { ADD_FAILURE() << "work ran after the stop"; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The clipboard is gone: the window has closed");
}

}  // namespace
}  // namespace tsl::secure_clipboard
