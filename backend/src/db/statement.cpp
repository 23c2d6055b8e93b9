/*
 * Wraps one prepared SQLite statement: bind the parameters, step through the rows, read the
 * columns of the current row. Parameter indexes count from 1 and column indexes from 0, as in
 * SQLite. A Statement owns its handle until it is released, which gives it back to the cache it
 * came from or finalizes it. Column readers check the stored type and fail on a mismatch instead
 * of letting SQLite convert the value. Failures take their text from the connection, so they are
 * built right after the call that failed.
 */
#include "db/statement.h"

#include <sqlite3.h>

#include <utility>

#include "db/statement_cache.h"

namespace tsl::db {

namespace {

// The default case covers SQLITE_NULL, the one fundamental type not listed.
std::string_view storage_type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

// Takes over stmt. A null home marks a statement for one use; otherwise home must outlive this
// object, because release() calls it, and sql is the key the statement goes back under.
Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, StatementCache* home, std::string sql)
    : db_(db), stmt_(stmt), home_(home), sql_(std::move(sql)) {}

// The source is left with a null handle, which makes its release() do nothing; otherwise both
// objects would give back the same statement.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      home_(other.home_),
      sql_(std::move(other.sql_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Assigning to itself must not reach release(), which would give away the very handle that is to
  // be kept.
  if (this != &other) {
    release();
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    home_ = other.home_;
    sql_ = std::move(other.sql_);
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  if (home_ != nullptr) {
    // Reset drops the read lock a half-stepped statement holds; cleared bindings keep no bytes.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    home_->give_back(std::move(sql_), stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
}

// SQLite keeps only the message of the latest call on the connection, so no other call may come
// between the failure and this one.
Failure Statement::sqlite_failure() const { return fail(sqlite3_errmsg(db_)); }

// Needs a current row. Text found in column 2, named meta, gives "Invalid column type Text at
// index: 2, name: meta".
Failure Statement::column_type_failure(int index) const {
  return fail("Invalid column type {} at index: {}, name: {}",
              storage_type_name(sqlite3_column_type(stmt_, index)), index,
              sqlite3_column_name(stmt_, index));
}

Result<void> Statement::bind_int(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return sqlite_failure();
  return {};
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the span may end before the
// statement is stepped.
Result<void> Statement::bind_blob(int index, std::span<const std::uint8_t> bytes) {
  // An empty span may have no data pointer, and SQLite binds a null pointer as NULL.
  int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                         : sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(),
                                               SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) return sqlite_failure();
  return {};
}

// Keeps absent and empty apart: no value binds NULL, while an empty vector binds a zero-length
// BLOB, which a NOT NULL column accepts.
Result<void> Statement::bind_optional_blob(int index, const std::optional<Bytes>& bytes) {
  if (bytes) return bind_blob(index, *bytes);
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return sqlite_failure();
  return {};
}

Result<void> Statement::bind_text(int index, std::string_view text) {
  // A non-null pointer for the empty text, so that it binds as '' and not as NULL.
  const char* data = text.empty() ? "" : text.data();
  if (sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    return sqlite_failure();
  }
  return {};
}

Result<void> Statement::bind_optional_text(int index, const std::optional<std::string>& text) {
  if (text) return bind_text(index, *text);
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return sqlite_failure();
  return {};
}

// True means a row is ready to read, and its columns last only until the next step or reset. False
// means the statement has finished. Anything else, a lock that outlasted the busy timeout
// included, is a failure.
Result<bool> Statement::step() {
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW: return true;
    case SQLITE_DONE: return false;
    default: return sqlite_failure();
  }
}

// Steps to the end and drops any rows on the way, so that a statement which answers rows is
// completed too.
Result<void> Statement::run() {
  while (true) {
    auto stepped = step();
    if (!stepped) return stepped.failure();
    if (!*stepped) return {};
  }
}

// Makes the same statement ready for another round, since SQLite refuses new bindings on one that
// has been stepped and not reset. With the bindings cleared, a parameter left unbound next time is
// NULL and not the previous round's value.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Result<std::int64_t> Statement::column_int(int index) {
  // Without this check SQLite would convert silently: NULL would read as 0 and the text '12' as
  // 12.
  if (sqlite3_column_type(stmt_, index) != SQLITE_INTEGER) return column_type_failure(index);
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
}

// Only NULL becomes an empty optional; a value of another wrong type still fails in column_int.
Result<std::optional<std::int64_t>> Statement::column_optional_int(int index) {
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::optional<std::int64_t>();
  auto value = column_int(index);
  if (!value) return value.failure();
  return std::optional(*value);
}

Result<Bytes> Statement::column_blob(int index) {
  if (sqlite3_column_type(stmt_, index) != SQLITE_BLOB) return column_type_failure(index);
  // A zero-length BLOB comes back as a null pointer: it is empty, not absent.
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
  if (data == nullptr) return Bytes{};
  // Copies the bytes, because SQLite's pointer is valid only until the statement moves on.
  return Bytes(data, data + size);
}

Result<std::optional<Bytes>> Statement::column_optional_blob(int index) {
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::optional<Bytes>();
  auto bytes = column_blob(index);
  if (!bytes) return bytes.failure();
  return std::optional(std::move(*bytes));
}

Result<std::string> Statement::column_text(int index) {
  if (sqlite3_column_type(stmt_, index) != SQLITE_TEXT) return column_type_failure(index);
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // Asked for after the text on purpose: sqlite3_column_text may convert the value to UTF-8, and
  // the size must be that of the converted bytes.
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
  if (data == nullptr) return std::string();
  return std::string(data, size);
}

// An empty text is returned as a present, empty string; only NULL counts as absent.
Result<std::optional<std::string>> Statement::column_optional_text(int index) {
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::optional<std::string>();
  auto text = column_text(index);
  if (!text) return text.failure();
  return std::optional(std::move(*text));
}

}  // namespace tsl::db
