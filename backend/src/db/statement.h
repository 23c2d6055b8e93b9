#pragma once
// One prepared SQLite statement: numbered parameters bound by position, columns read by position
// with their storage type checked. Failures are SQLite's own texts. A statement must not outlive
// the connection that prepared it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "db/rows.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tsl::db {

class StatementCache;

class Statement {
 public:
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  // A cached statement goes back to its cache reset; any other is finalized.
  ~Statement();

  // Indexes count from 1, as in ?1. Empty bytes bind as a zero-length BLOB, never as NULL.
  Result<void> bind_int(int index, std::int64_t value);
  Result<void> bind_blob(int index, std::span<const std::uint8_t> bytes);
  Result<void> bind_optional_blob(int index, const std::optional<Bytes>& bytes);
  Result<void> bind_text(int index, std::string_view text);
  Result<void> bind_optional_text(int index, const std::optional<std::string>& text);

  // True when a row is ready to be read, false when the statement has run to its end.
  Result<bool> step();
  // Steps to the end, for statements that give no rows.
  Result<void> run();
  // Ready to run again, every parameter unbound (NULL).
  void reset();

  // Indexes count from 0. A NULL in a required column is a column-type error like any other type.
  Result<std::int64_t> column_int(int index);
  Result<std::optional<std::int64_t>> column_optional_int(int index);
  Result<Bytes> column_blob(int index);
  Result<std::optional<Bytes>> column_optional_blob(int index);
  Result<std::string> column_text(int index);
  Result<std::optional<std::string>> column_optional_text(int index);

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt, StatementCache* home, std::string sql);

  Failure sqlite_failure() const;
  Failure column_type_failure(int index) const;
  void release();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  StatementCache* home_ = nullptr;  // set for statements that came from the connection's cache
  std::string sql_;                 // the cache key of a cached statement
};

}  // namespace tsl::db
