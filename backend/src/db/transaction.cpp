#include "db/transaction.h"

namespace tsl::db {

namespace {

// A failed ROLLBACK is not reported: the error that led to it is.
void roll_back_if_open(Connection& connection) {
  // After some errors SQLite has already rolled back by itself; a second ROLLBACK would only fail.
  if (!connection.in_autocommit()) (void)connection.exec("ROLLBACK");
}

}  // namespace

Result<void> run_transaction(Connection& connection,
                             const std::function<Result<void>(Transaction&)>& body) {
  if (auto begun = connection.exec("BEGIN DEFERRED"); !begun) return begun;
  Transaction tx(connection);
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
