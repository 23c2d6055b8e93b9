#pragma once
// Vault files in a fresh temporary folder for the tests of the open vault.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

#include "vault/vault.h"

namespace tsl::vault::testing {

using tsl::testing::TempDir;
using tsl::testing::file_bytes;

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

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

inline ItemId id_of(std::uint8_t first) {
  ItemId id;
  id.bytes.fill(0x33);
  id.bytes.front() = first;
  return id;
}

// Stores one item through the vault's own sealing.
inline void put_item(Vault& vault, const ItemId& id, ItemKind kind, std::string_view meta,
                     std::optional<std::string_view> body) {
  std::optional<ByteView> body_view;
  std::vector<std::uint8_t> body_bytes;
  if (body) {
    body_bytes = bytes_of(*body);
    body_view = ByteView(body_bytes);
  }
  auto meta_bytes = bytes_of(meta);
  auto row = seal_item_row(vault, id, kind, meta_bytes, body_view);
  ASSERT_TRUE(row) << row.error();
  auto put = vault.connection().put_item_row(*row);
  ASSERT_TRUE(put) << put.error();
}

}  // namespace tsl::vault::testing
