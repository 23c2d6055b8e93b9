// The secure clipboard on a real X display (each test runs under an Xvfb of its own), read and
// taken over by xclip as another program would.
#include "secure_clipboard/commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "secure_clipboard/clipboard_loop.h"
#include "secure_clipboard/xclip.h"

namespace tsl::secure_clipboard {
namespace {

using testing::xclip_copy;
using testing::xclip_read;
using testing::xclip_targets;

constexpr std::string_view kHint = "x-kde-passwordManagerHint";

class SecureClipboardTest : public ::testing::Test {
 protected:
  std::optional<std::string> kept() {
    std::lock_guard lock(state_.secure_clipboard.mutex);
    if (!state_.secure_clipboard.text) return std::nullopt;
    return std::string(state_.secure_clipboard.text->view());
  }

  void write(std::string_view text) {
    auto written = write_secret_to_clipboard(state_, text);
    ASSERT_TRUE(written) << written.error();
  }

  // The file paths are never touched: the clipboard uses no other slot.
  AppState state_{"unused.vault", "unused-config.json"};
};

TEST_F(SecureClipboardTest, WriteOffersTheTextBesideThePasswordManagerHint) {
  for (std::string_view text : {"correct horse battery staple", "pässwörd ✓ 🔑", ""}) {
    SCOPED_TRACE(text);
    write(text);
    const auto targets = xclip_targets();
    const std::string_view expected[] = {kHint, "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"};
    for (std::string_view target : expected) {
      EXPECT_NE(std::find(targets.begin(), targets.end(), target), targets.end()) << target;
    }
    const auto hint = xclip_read(kHint);
    EXPECT_TRUE(hint.ok);
    EXPECT_EQ(hint.data, "secret");
    for (std::string_view target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
      const auto read = xclip_read(target);
      EXPECT_TRUE(read.ok) << target;
      EXPECT_EQ(read.data, text) << target;
    }
    EXPECT_EQ(kept(), text);
  }
}

TEST_F(SecureClipboardTest, ClearEmptiesTheClipboardWhileItHoldsOurSecret) {
  for (std::string_view text : {"hunter2", ""}) {
    SCOPED_TRACE(text);
    write(text);
    clear_secret_clipboard(state_);
    EXPECT_FALSE(xclip_read("UTF8_STRING").ok) << "the clipboard still has an owner";
    EXPECT_EQ(kept(), std::nullopt);
    // Nothing is kept any more, so a second clear leaves a newer copy alone.
    xclip_copy("copied later");
    clear_secret_clipboard(state_);
    EXPECT_EQ(xclip_read("UTF8_STRING").data, "copied later");
  }
}

TEST_F(SecureClipboardTest, ClearLeavesWhatWasCopiedSinceAlone) {
  struct Case {
    std::string_view what;
    std::function<void()> copy;
    std::string_view expected;
  };
  const Case cases[] = {
      {"another program", [] { xclip_copy("the user's text"); }, "the user's text"},
      // The same bytes copied again by someone else are theirs now, not our secret.
      {"another program, the same text", [] { xclip_copy("hunter2"); }, "hunter2"},
      {"this process, as the web view copies",
       [] {
         auto ran = secure_clipboard::run_on_gtk_thread(
             [] { gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "a note's text", -1); });
         ASSERT_TRUE(ran) << ran.error();
       },
       "a note's text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("hunter2");
    c.copy();
    clear_secret_clipboard(state_);
    const auto read = xclip_read("UTF8_STRING");
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.data, c.expected);
    EXPECT_EQ(kept(), std::nullopt);
  }
}

TEST_F(SecureClipboardTest, ClearGivesUpOurPrimarySelectionAndLeavesAnotherProgramsAlone) {
  // The web view puts a selection of the revealed text into PRIMARY as this.
  auto ran = secure_clipboard::run_on_gtk_thread(
      [] { gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), "revealed hunter2", -1); });
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_EQ(xclip_read("UTF8_STRING", "primary").data, "revealed hunter2");
  clear_secret_clipboard(state_);
  const auto ours = xclip_read("UTF8_STRING", "primary");
  EXPECT_TRUE(!ours.ok || ours.data.empty()) << ours.data;

  // Another program's selection, once it holds it, stays through a clear.
  FILE* pipe = popen("xclip -selection primary -i >/dev/null 2>&1", "w");
  ASSERT_NE(pipe, nullptr);
  fputs("the user's words", pipe);
  ASSERT_EQ(pclose(pipe), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (xclip_read("UTF8_STRING", "primary").data != "the user's words" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  clear_secret_clipboard(state_);
  EXPECT_EQ(xclip_read("UTF8_STRING", "primary").data, "the user's words");
}

TEST_F(SecureClipboardTest, ASecondWriteReplacesTheKeptSecret) {
  write("first secret");
  write("second secret");
  EXPECT_EQ(kept(), "second secret");
  EXPECT_EQ(xclip_read("UTF8_STRING").data, "second secret");
  EXPECT_EQ(xclip_read(kHint).data, "secret");
  clear_secret_clipboard(state_);
  EXPECT_FALSE(xclip_read("UTF8_STRING").ok);
}

}  // namespace
}  // namespace tsl::secure_clipboard
