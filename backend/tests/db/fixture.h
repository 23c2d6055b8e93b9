#pragma once
// Real vault files in a fresh temporary folder, and small builders of rows for the db tests.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "base/ids.h"
#include "db/connection.h"
#include "db/rows.h"
#include "db/schema.h"

namespace tsl::db::testing {

using tsl::testing::TempDir;
using tsl::testing::file_bytes;

// An id whose first byte is `first` and last byte `last`, so that tests can choose the order.
inline ItemId item_id(std::uint8_t first, std::uint8_t last = 0) {
  ItemId id;
  id.bytes.fill(0x11);
  id.bytes.front() = first;
  id.bytes.back() = last;
  return id;
}

inline PeerId peer_id(std::uint8_t first) {
  PeerId id;
  id.bytes.fill(0x22);
  id.bytes.front() = first;
  return id;
}

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline ItemRow plain_item(const ItemId& id, ItemKind kind, std::string_view meta,
                          std::optional<std::string_view> body = std::nullopt) {
  ItemRow row{id, kind, EncState::Plain, std::nullopt, bytes_of(meta), std::nullopt};
  if (body) row.body = ItemBody{std::nullopt, bytes_of(*body)};
  return row;
}

inline ItemMetaRow meta_of(const ItemRow& row) {
  return ItemMetaRow{row.id, row.kind, row.enc, row.meta_nonce, row.meta};
}

// A vault file "vault.db" in its own temporary folder, open through the schema.
class VaultTest : public ::testing::Test {
 protected:
  VaultTest() : path_(dir_.path() / "vault.db"), db_(create_schema(path_).value()) {}

  // Runs SQL that must succeed (setting up stored rows the Store API would never write).
  void sql(std::string_view text) {
    auto ran = db_.exec(text);
    ASSERT_TRUE(ran) << ran.error();
  }

  // The single integer a query answers.
  std::int64_t query_int(std::string_view text) {
    auto stmt = db_.prepare(text);
    EXPECT_TRUE(stmt) << stmt.error();
    if (!stmt) return -1;
    auto row = stmt->step();
    EXPECT_TRUE(row && *row);
    auto value = stmt->column_int(0);
    EXPECT_TRUE(value) << value.error();
    return value ? *value : -1;
  }

  TempDir dir_;
  std::filesystem::path path_;
  Connection db_;
};

// Records every statement SQLite starts on a connection, as its SQL text.
class StatementLog {
 public:
  explicit StatementLog(Connection& connection) : db_(connection.handle()) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementLog::record, this);
  }
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;
  ~StatementLog() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }

  const std::vector<std::string>& statements() const { return statements_; }

 private:
  static int record(unsigned, void* self, void*, void* sql) {
    static_cast<StatementLog*>(self)->statements_.emplace_back(static_cast<const char*>(sql));
    return 0;
  }

  sqlite3* db_;
  std::vector<std::string> statements_;
};

}  // namespace tsl::db::testing
