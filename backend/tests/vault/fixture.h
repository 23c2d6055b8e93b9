#pragma once
// Vault files in a fresh temporary folder for the tests of the open vault.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/items.h"
#include "support/temp_dir.h"

#include "vault/vault.h"

namespace tsl::vault::testing {

using tsl::testing::bytes_of;
using tsl::testing::id_of;
using tsl::testing::put_item;

using tsl::testing::file_bytes;
using tsl::testing::TempDir;

// Runs SQL behind the vault code's back, as another program (or a damaged disk) would.
inline void run_sql(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string text = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

}  // namespace tsl::vault::testing
