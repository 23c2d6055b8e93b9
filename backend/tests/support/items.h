#pragma once
// What the suites on real vault files share: ids chosen by their first byte, a text's bytes as
// owned storage, an item stored through the vault's own sealing, and what SQLite says of a file.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/ids.h"
#include "vault/vault.h"

namespace tsl::testing {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// An id whose first byte is `first` and whose other bytes are `fill`, so a test picks the order.
inline ItemId id_of(std::uint8_t first, std::uint8_t fill = 0x11) {
  ItemId id;
  id.bytes.fill(fill);
  id.bytes.front() = first;
  return id;
}

// Stores one item through the vault's own sealing.
inline void put_item(vault::Vault& vault, const ItemId& id, ItemKind kind, std::string_view meta,
                     std::optional<std::string_view> body) {
  std::vector<std::uint8_t> body_bytes;
  std::optional<ByteView> body_view;
  if (body) {
    body_bytes = bytes_of(*body);
    body_view = ByteView(body_bytes);
  }
  auto meta_bytes = bytes_of(meta);
  auto row = vault::seal_item_row(vault, id, kind, meta_bytes, body_view);
  ASSERT_TRUE(row) << row.error();
  auto put = vault.connection().put_item_row(*row);
  ASSERT_TRUE(put) << put.error();
}

// SQLite's verdict on the file: "ok", the first problem it finds, or "cannot open".
inline std::string integrity_of(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  std::string answer = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return answer;
}

// The permission bits of a file or folder.
inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

}  // namespace tsl::testing
