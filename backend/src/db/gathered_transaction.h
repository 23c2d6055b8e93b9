#pragma once
// Many changes gathered into few commits: one transaction kept open, in which every change on
// the connection (a with_transaction of its own among them) is a savepoint, committed when its
// owner says so or once it has been open for an interval. Each commit of a vault file costs
// several flushes to disk, and every read outside a transaction takes and drops the file's lock;
// a long run of changes that needs no commit of its own pays for neither.
#include <chrono>

#include "base/result.h"
#include "db/connection.h"

namespace tsl::db {

class GatheredTransaction {
 public:
  GatheredTransaction(Connection& connection, std::chrono::milliseconds interval)
      : connection_(connection), interval_(interval) {}
  GatheredTransaction(const GatheredTransaction&) = delete;
  GatheredTransaction& operator=(const GatheredTransaction&) = delete;
  // Whoever ends early keeps what was done: what is open is committed (and rolled back when that
  // fails).
  ~GatheredTransaction();

  // Opens the transaction when none is.
  Result<void> open();
  // Commits the open transaction, if any; open() begins the next one.
  Result<void> commit();
  // Commits and opens again once the transaction has been open for the interval.
  Result<void> commit_when_due();

 private:
  Connection& connection_;
  std::chrono::milliseconds interval_;
  bool open_ = false;
  std::chrono::steady_clock::time_point opened_at_;
};

}  // namespace tsl::db
