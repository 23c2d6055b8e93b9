#include "shell/file_scope.h"

#include <gtest/gtest.h>

namespace tsl::shell {
namespace {

TEST(FileScope, RefusesAPathNoDialogChose) {
  FileScope scope;
  scope.remember_chosen("/home/me/notes.vault");
  for (const char* path : {"/home/me/other.vault", "notes.vault", "/home/me", ""}) {
    SCOPED_TRACE(path);
    auto allowed = scope.allow(path);
    ASSERT_FALSE(allowed);
    EXPECT_EQ(allowed.error(), "That file was not chosen in a file dialog");
    EXPECT_FALSE(scope.allowed(path));
  }
}

TEST(FileScope, AddsAChosenPathOnlyWhenAllowed) {
  FileScope scope;
  scope.remember_chosen("/home/me/notes.vault");
  EXPECT_FALSE(scope.allowed("/home/me/notes.vault"));
  ASSERT_TRUE(scope.allow("/home/me/notes.vault"));
  EXPECT_TRUE(scope.allowed("/home/me/notes.vault"));
}

TEST(FileScope, TakesAnotherSpellingOfTheSamePath) {
  FileScope scope;
  scope.remember_chosen("/home/me/./notes//notes.vault");
  ASSERT_TRUE(scope.allow("/home/me/notes/notes.vault"));
  EXPECT_TRUE(scope.allowed("/home/me/notes/../notes/notes.vault"));
}

}  // namespace
}  // namespace tsl::shell
