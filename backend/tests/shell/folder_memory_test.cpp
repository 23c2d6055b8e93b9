#include "shell/folder_memory.h"

#include <gtest/gtest.h>

namespace tsl::shell {
namespace {

TEST(FolderMemory, EachFlowStartsAtHomeThenWhereItLastChose) {
  FolderMemory memory("/home/u");
  EXPECT_EQ(memory.start_for("import"), "/home/u");
  memory.remember("import", "/home/u/Notes/Vault");
  memory.remember("export", "/media/stick/out");
  memory.remember("import", "/home/u/Other");
  EXPECT_EQ(memory.start_for("import"), "/home/u/Other");
  EXPECT_EQ(memory.start_for("export"), "/media/stick/out");
  EXPECT_EQ(memory.start_for("appearance"), "/home/u");
}

}  // namespace
}  // namespace tsl::shell
