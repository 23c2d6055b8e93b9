#include "db/gathered_transaction.h"

namespace tsl::db {

GatheredTransaction::~GatheredTransaction() { (void)commit(); }

Result<void> GatheredTransaction::open() {
  if (open_) return {};
  if (auto begun = connection_.exec("BEGIN DEFERRED"); !begun) return begun;
  open_ = true;
  opened_at_ = std::chrono::steady_clock::now();
  return {};
}

Result<void> GatheredTransaction::commit() {
  if (!open_) return {};
  open_ = false;
  // SQLite may have rolled back by itself after an error: nothing is left to commit then.
  if (connection_.in_autocommit()) return {};
  auto committed = connection_.exec("COMMIT");
  // A busy COMMIT leaves the transaction open; it must not stay open past this call.
  if (!connection_.in_autocommit()) (void)connection_.exec("ROLLBACK");
  return committed;
}

Result<void> GatheredTransaction::commit_when_due() {
  if (open_ && std::chrono::steady_clock::now() - opened_at_ < interval_) return {};
  if (auto committed = commit(); !committed) return committed;
  return open();
}

}  // namespace tsl::db
