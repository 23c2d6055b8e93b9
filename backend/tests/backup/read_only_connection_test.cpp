/*
 * Opens a vault made by the fixture in read-only mode and checks that reading works, that a delete
 * is refused, and that a missing file is reported and not created.
 */
#include <gtest/gtest.h>

#include "backup/fixture.h"
#include "db/connection.h"

namespace tsl::db {
namespace {

using backup::testing::TempDir;

TEST(ReadOnlyConnection, ReadsAVaultButNeverWritesOrCreatesAFile) {
  TempDir dir;
  backup::testing::make_vault(dir / "work.vault", 2);
  auto reader = open_connection(dir / "work.vault", kBusyTimeout, OpenMode::kReadOnly);
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->count_items_of_kind(ItemKind::Note).value(), 2);
  // The connection itself must refuse this. The daily backup reads a vault that may be in use, so
  // its source must not change.
  auto write = reader->exec("DELETE FROM items");
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error(), "attempt to write a readonly database");

  // SQLite's own text, without the path the vault's own open adds.
  auto missing = open_connection(dir / "absent.vault", kBusyTimeout, OpenMode::kReadOnly);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(dir / "absent.vault"));
}

}  // namespace
}  // namespace tsl::db
