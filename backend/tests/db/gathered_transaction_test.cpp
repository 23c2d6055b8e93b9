// Changes gathered into few commits: savepoints inside one open transaction, nothing on disk
// before its commit, and what was done kept when its owner ends early.
#include "db/gathered_transaction.h"

#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/changes.h"
#include "db/fixture.h"
#include "db/transaction.h"

namespace tsl::db {
namespace {

using testing::item_id;
using testing::plain_item;

using GatheredTransactionTest = testing::VaultTest;

// Counts the commits SQLite makes on this connection while the work runs. The hook must answer 0,
// as any other value turns the commit into a rollback, and it is removed before the counter it
// points to goes out of scope.
int commits_during(Connection& db, const std::function<void()>& work) {
  int commits = 0;
  sqlite3_commit_hook(db.handle(), [](void* count) { return ++*static_cast<int*>(count), 0; }, &commits);
  work();
  sqlite3_commit_hook(db.handle(), nullptr, nullptr);
  return commits;
}

TEST_F(GatheredTransactionTest, ManyChangesAreOneCommitAndAFailedOneUndoesOnlyItself) {
  const int commits = commits_during(db_, [&] {
    // An interval of an hour cannot pass during the test, so the commit comes only from the
    // explicit call.
    GatheredTransaction gathered(db_, std::chrono::hours(1));
    ASSERT_TRUE(gathered.open());
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(tx_put_item(db_, plain_item(item_id(i), ItemKind::Tag, "{}")));
    // The row is written before the failure, so its absence later shows that its savepoint was
    // rolled back while the five earlier changes stayed.
    auto failed = with_transaction(db_, [&](Transaction& tx) -> Result<void> {
      if (auto put = tx.put_item_row(plain_item(item_id(9), ItemKind::Tag, "{}")); !put) return put;
      return fail("refused");
    });
    ASSERT_FALSE(failed);
    ASSERT_TRUE(gathered.commit_when_due()) << "not due: nothing committed yet";
    // A second connection sees only committed data, which this one could not show about its own
    // writes.
    EXPECT_FALSE(*open_connection(path_).value().item_exists(item_id(1)));
    ASSERT_TRUE(gathered.commit());
  });
  EXPECT_EQ(commits, 1);
  auto other = open_connection(path_).value();
  EXPECT_TRUE(*other.item_exists(item_id(5)));
  EXPECT_FALSE(*other.item_exists(item_id(9)));
  EXPECT_TRUE(db_.in_autocommit());
}

TEST_F(GatheredTransactionTest, ADueCommitOpensTheNextAndAnEarlyEndKeepsWhatWasDone) {
  const int commits = commits_during(db_, [&] {
    // With a zero interval a commit is due at once.
    GatheredTransaction gathered(db_, std::chrono::milliseconds(0));
    ASSERT_TRUE(gathered.open());
    ASSERT_TRUE(tx_put_item(db_, plain_item(item_id(1), ItemKind::Tag, "{}")));
    ASSERT_TRUE(gathered.commit_when_due());
    EXPECT_FALSE(db_.in_autocommit()) << "the next one is open";
    ASSERT_TRUE(tx_put_item(db_, plain_item(item_id(2), ItemKind::Tag, "{}")));
  });
  // One commit was the due one; the other came when the object was destroyed at the end of the
  // block, with item 2 still uncommitted.
  EXPECT_EQ(commits, 2);
  EXPECT_TRUE(db_.in_autocommit());
  EXPECT_TRUE(*open_connection(path_).value().item_exists(item_id(2)));
}

}  // namespace
}  // namespace tsl::db
