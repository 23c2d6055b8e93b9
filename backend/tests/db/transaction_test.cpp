/*
 * Tests with_transaction, which runs a body between BEGIN and COMMIT and rolls back when the body
 * or the commit fails. A statement log shows what was sent to SQLite, and a second connection to
 * the same file shows what was really committed. Called inside an open transaction, it works as a
 * savepoint whose changes depend on the outer one. A body signals failure by returning it, so the
 * bodies pass a failed put on at once.
 */
#include "db/transaction.h"

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/changes.h"
#include "db/fixture.h"

namespace tsl::db {
namespace {

using testing::item_id;
using testing::plain_item;
using testing::StatementLog;
using ::testing::ElementsAre;

using TransactionTest = testing::VaultTest;

TEST_F(TransactionTest, CommitsTheBodyAndAnswersItsValue) {
  StatementLog log(db_);
  auto answer = with_transaction(db_, [&](Transaction& tx) -> Result<int> {
    if (auto put = tx.put_item_row(plain_item(item_id(1), ItemKind::Tag, "{}")); !put) {
      return put.failure();
    }
    return 42;
  });
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, 42);
  EXPECT_EQ(log.statements().front(), "BEGIN DEFERRED");
  EXPECT_EQ(log.statements().back(), "COMMIT");
  // The writing connection would see its own uncommitted row, so only another connection can prove
  // the commit.
  auto other = open_connection(path_).value();
  EXPECT_TRUE(*other.item_exists(item_id(1)));
}

TEST_F(TransactionTest, AFailingBodyIsRolledBackAndItsTextPassesUnchanged) {
  StatementLog log(db_);
  auto answer = with_transaction(db_, [&](Transaction& tx) -> Result<void> {
    if (auto put = tx.put_item_row(plain_item(item_id(1), ItemKind::Tag, "{}")); !put) return put;
    return fail("the second step failed");
  });
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "the second step failed");
  EXPECT_EQ(log.statements().back(), "ROLLBACK");
  // Back in autocommit means that no transaction stayed open on the shared connection.
  EXPECT_TRUE(db_.in_autocommit());
  EXPECT_FALSE(*db_.item_exists(item_id(1)));
}

TEST_F(TransactionTest, ANestedChangeIsASavepointCommittedOnlyWithTheOuterOne) {
  auto answer = with_transaction(db_, [&](Transaction& tx) -> Result<void> {
    // tx_put_item opens a transaction of its own, which becomes a savepoint here, unlike the
    // direct tx.put_item_row.
    if (auto put = tx_put_item(tx.connection(), plain_item(item_id(1), ItemKind::Tag, "{}")); !put) return put;
    auto failed = with_transaction(tx.connection(), [&](Transaction& inner) -> Result<void> {
      if (auto put = inner.put_item_row(plain_item(item_id(2), ItemKind::Tag, "{}")); !put) return put;
      return fail("the inner step failed");
    });
    EXPECT_EQ(failed.error(), "the inner step failed");
    // The inner rollback goes back to its savepoint only. The outer transaction is still open and
    // keeps item 1.
    EXPECT_FALSE(tx.connection().in_autocommit());
    EXPECT_TRUE(*tx.item_exists(item_id(1)));
    EXPECT_FALSE(*tx.item_exists(item_id(2)));
    // Nothing reached the file before the outer COMMIT.
    auto other = open_connection(path_).value();
    EXPECT_FALSE(*other.item_exists(item_id(1)));
    return {};
  });
  ASSERT_TRUE(answer) << answer.error();
  auto other = open_connection(path_).value();
  EXPECT_TRUE(*other.item_exists(item_id(1)));
  EXPECT_FALSE(*other.item_exists(item_id(2)));
}

TEST_F(TransactionTest, AFailingOuterBodyUndoesItsCommittedSavepoints) {
  auto answer = with_transaction(db_, [&](Transaction& tx) -> Result<void> {
    // The inner change succeeds and its savepoint is finished, yet the outer failure still undoes
    // it.
    if (auto put = tx_put_item(tx.connection(), plain_item(item_id(1), ItemKind::Tag, "{}")); !put) return put;
    return fail("the outer step failed");
  });
  ASSERT_FALSE(answer);
  EXPECT_TRUE(db_.in_autocommit());
  EXPECT_FALSE(*db_.item_exists(item_id(1)));
}

TEST_F(TransactionTest, NoRollbackIsSentAfterSqliteRolledBackByItself) {
  StatementLog log(db_);
  auto answer = with_transaction(db_, [&](Transaction& tx) -> Result<void> {
    if (auto put = tx.put_item_row(plain_item(item_id(1), ItemKind::Tag, "{}")); !put) return put;
    // A conflict resolved by ROLLBACK ends the transaction inside SQLite.
    return tx.connection().exec(
        "INSERT OR ROLLBACK INTO sync_identity (slot, enc, payload) VALUES (2, 0, x'00')");
  });
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "CHECK constraint failed: slot = 1");
  EXPECT_TRUE(db_.in_autocommit());
  // With no transaction left, a ROLLBACK would itself fail in SQLite, so the autocommit state
  // decides whether one is sent.
  EXPECT_THAT(log.statements(), ::testing::Not(::testing::Contains("ROLLBACK")));
  EXPECT_FALSE(*db_.item_exists(item_id(1)));
}

TEST_F(TransactionTest, ABusyCommitIsRolledBackAndAnswersSqlitesText) {
  // The short wait keeps the test quick, since the lock is not released until the commit has given
  // up.
  auto writer = create_schema(path_, std::chrono::milliseconds(50)).value();
  // A read transaction on another connection keeps its shared lock, so COMMIT cannot write.
  auto reader = open_connection(path_).value();
  // BEGIN alone takes no lock. The SELECT takes the shared one, and the open transaction keeps it.
  ASSERT_TRUE(reader.exec("BEGIN; SELECT count(*) FROM items"));

  StatementLog log(writer);
  auto put = tx_put_item(writer, plain_item(item_id(1), ItemKind::Note, "{}", "text"));
  ASSERT_FALSE(put);
  EXPECT_EQ(put.error(), "database is locked");
  ASSERT_GE(log.statements().size(), 2u);
  // A busy COMMIT leaves the transaction open in SQLite. Without the ROLLBACK the writer would
  // stay inside it and keep its own lock.
  EXPECT_THAT(std::vector(log.statements().end() - 2, log.statements().end()),
              ElementsAre("COMMIT", "ROLLBACK"));
  EXPECT_TRUE(writer.in_autocommit());

  ASSERT_TRUE(reader.exec("COMMIT"));
  EXPECT_FALSE(*reader.item_exists(item_id(1)));
  // The writer is usable again once the reader is gone.
  EXPECT_TRUE(tx_put_item(writer, plain_item(item_id(1), ItemKind::Note, "{}", "text")));
  EXPECT_TRUE(*reader.item_exists(item_id(1)));
}

}  // namespace
}  // namespace tsl::db
