#include "db/transaction.h"

#include <string_view>

namespace tsl::db {

namespace {

// A failed ROLLBACK is not reported: the error that led to it is.
void roll_back_if_open(Connection& connection) {
  // After some errors SQLite has already rolled back by itself; a second ROLLBACK would only fail.
  if (!connection.in_autocommit()) (void)connection.exec("ROLLBACK");
}

// A statement of the savepoint's own, kept prepared: a batch of changes opens one per change.
Result<void> run_cached(Connection& connection, std::string_view sql) {
  auto stmt = connection.cached_write(sql);
  if (!stmt) return stmt.failure();
  return stmt->run();
}

// Inside an open transaction the body becomes a savepoint: its own failure undoes only its own
// changes, and nothing reaches the disk before the outermost COMMIT.
Result<void> run_nested(Connection& connection, const std::function<Result<void>(Transaction&)>& body,
                        Transaction& tx) {
  if (auto begun = run_cached(connection, "SAVEPOINT tsl_nested"); !begun) return begun;
  if (auto done = body(tx); !done) {
    // After an error that SQLite answered by rolling back the whole transaction these fail too.
    if (!connection.in_autocommit()) (void)connection.exec("ROLLBACK TO tsl_nested; RELEASE tsl_nested");
    return done;
  }
  return run_cached(connection, "RELEASE tsl_nested");
}

}  // namespace

Result<void> run_transaction(Connection& connection,
                             const std::function<Result<void>(Transaction&)>& body) {
  Transaction tx(connection);
  if (!connection.in_autocommit()) return run_nested(connection, body, tx);
  if (auto begun = connection.exec("BEGIN DEFERRED"); !begun) return begun;
  if (auto done = body(tx); !done) {
    roll_back_if_open(connection);
    return done;
  }
  auto committed = connection.exec("COMMIT");
  // A busy COMMIT leaves the transaction open; it must not stay open past this call.
  roll_back_if_open(connection);
  return committed;
}

}  // namespace tsl::db
