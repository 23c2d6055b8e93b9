#pragma once
// The exchange's reads and writes gathered into a few commits. Each commit of a vault file costs
// several flushes to disk, far more than applying a page of notes; and every read outside a
// transaction takes and drops the file's lock. So the exchange keeps one transaction open, in
// which every change (a page's own transaction among them) is a savepoint, and commits it at the
// latest after kCommitInterval and always before it acknowledges what it received: the other
// device forgets its merge bases once acknowledged, and a page lost before its commit is then sent
// again only while they stay.
#include <chrono>

#include "base/result.h"
#include "db/connection.h"

namespace tsl::sync {

inline constexpr std::chrono::milliseconds kCommitInterval{2000};

class GatheredWrites {
 public:
  explicit GatheredWrites(db::Connection& connection) : connection_(connection) {}
  GatheredWrites(const GatheredWrites&) = delete;
  GatheredWrites& operator=(const GatheredWrites&) = delete;
  // An exchange that ended early keeps what it applied: what is open is committed, and rolled
  // back when that fails.
  ~GatheredWrites();

  // Opens the transaction when none is.
  Result<void> open();
  // Commits the open transaction, if any; open() begins the next one.
  Result<void> commit();
  // Commits and opens again once the transaction has been open for kCommitInterval.
  Result<void> commit_when_due();

 private:
  db::Connection& connection_;
  bool open_ = false;
  std::chrono::steady_clock::time_point opened_at_;
};

}  // namespace tsl::sync
