#include "sync/exchange/gathered_writes.h"

namespace tsl::sync {

GatheredWrites::~GatheredWrites() { (void)commit(); }

Result<void> GatheredWrites::open() {
  if (open_) return {};
  if (auto begun = connection_.exec("BEGIN DEFERRED"); !begun) return begun;
  open_ = true;
  opened_at_ = std::chrono::steady_clock::now();
  return {};
}

Result<void> GatheredWrites::commit() {
  if (!open_) return {};
  open_ = false;
  // SQLite may have rolled back by itself after an error: nothing is left to commit then.
  if (connection_.in_autocommit()) return {};
  auto committed = connection_.exec("COMMIT");
  // A busy COMMIT leaves the transaction open; it must not stay open past this call.
  if (!connection_.in_autocommit()) (void)connection_.exec("ROLLBACK");
  return committed;
}

Result<void> GatheredWrites::commit_when_due() {
  if (open_ && std::chrono::steady_clock::now() - opened_at_ < kCommitInterval) return {};
  if (auto committed = commit(); !committed) return committed;
  return open();
}

}  // namespace tsl::sync
