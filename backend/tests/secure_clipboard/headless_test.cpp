// The secure clipboard where no display can be reached: writes fail and change nothing, clears
// still forget the secret.
#include <stdlib.h>

#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "secure_clipboard/commands.h"

namespace tsl::secure_clipboard {
namespace {

class HeadlessClipboardTest : public ::testing::Test {
 protected:
  // GTK has found no display in this process before, so none is found now.
  HeadlessClipboardTest() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    std::lock_guard lock(state_.secure_clipboard.mutex);
    state_.secure_clipboard.text = SecureString("earlier secret");
  }

  std::optional<std::string> kept() {
    std::lock_guard lock(state_.secure_clipboard.mutex);
    if (!state_.secure_clipboard.text) return std::nullopt;
    return std::string(state_.secure_clipboard.text->view());
  }

  AppState state_{"unused.vault", "unused-config.json"};
};

TEST_F(HeadlessClipboardTest, AFailedWriteKeepsTheEarlierSecret) {
  auto written = write_secret_to_clipboard(state_, "new secret");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No clipboard is available (no display)");
  EXPECT_EQ(kept(), "earlier secret");
}

TEST_F(HeadlessClipboardTest, ClearForgetsTheSecretWhenTheClipboardCannotBeReached) {
  clear_secret_clipboard(state_);
  EXPECT_EQ(kept(), std::nullopt);
}

}  // namespace
}  // namespace tsl::secure_clipboard
