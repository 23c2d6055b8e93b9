/*
 * Checks the SQLite wrapper at its lowest level: binding values, reading columns with strict
 * types, passing on error texts, and keeping prepared statements. Values are bound by a parameter
 * index from 1 and read by a column index from 0, after a step has answered that a row is there.
 * Frequent statements come from two separate caches, one for reads and one for writes, and go back
 * when their user lets go of them. The cache tests look past the wrapper and ask SQLite itself
 * which statements are still alive.
 */
#include "db/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/fixture.h"
#include "db/store.h"
#include "db/transaction.h"

namespace tsl::db {
namespace {

using testing::VaultTest;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The SQL of every statement prepared on the connection right now, in no particular order.
std::vector<std::string> prepared_statements(Connection& db) {
  std::vector<std::string> out;
  // SQLite lists a statement until it is finalized, so this finds cached ones and those still in
  // use alike. Passing null starts the walk, and each statement leads to the next.
  for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(db.handle(), s)) {
    out.emplace_back(sqlite3_sql(s));
  }
  return out;
}

using ConnectionTest = VaultTest;

TEST_F(ConnectionTest, EmptyBytesAndTextBindAsEmptyValuesAndAbsentOnesAsNull) {
  // SQL's typeof tells an empty blob from NULL, which the length of a value read back could not
  // do.
  auto stmt = db_.prepare("SELECT typeof(?1), length(?1), typeof(?2), typeof(?3), typeof(?4)");
  ASSERT_TRUE(stmt);
  // An empty vector may hand out a null data pointer, and SQLite binds a null blob pointer as
  // NULL, so the empty case needs care to arrive as a blob.
  ASSERT_TRUE(stmt->bind_blob(1, Bytes{}));
  ASSERT_TRUE(stmt->bind_optional_blob(2, Bytes{}));
  ASSERT_TRUE(stmt->bind_optional_blob(3, std::nullopt));
  ASSERT_TRUE(stmt->bind_text(4, ""));
  // The first check on a step is that it ran, the second that it produced a row; the dereference
  // here leaves the second to the assertion.
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(*stmt->column_text(0), "blob");
  EXPECT_EQ(*stmt->column_int(1), 0);
  EXPECT_EQ(*stmt->column_text(2), "blob");
  EXPECT_EQ(*stmt->column_text(3), "null");
  EXPECT_EQ(*stmt->column_text(4), "text");
}

TEST_F(ConnectionTest, AZeroLengthBlobReadsAsEmptyBytesNotAsAbsence) {
  // SQLite may return a null pointer for a zero-length blob, so the pointer alone cannot tell it
  // from NULL; the storage type has to decide.
  auto stmt = db_.prepare("SELECT x'', zeroblob(0)");
  ASSERT_TRUE(*stmt->step());
  auto first = stmt->column_optional_blob(0);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->has_value());
  EXPECT_TRUE((*first)->empty());
  EXPECT_EQ(*stmt->column_blob(1), Bytes{});
}

TEST_F(ConnectionTest, AValueOfAnotherStorageTypeNamesTypeIndexAndColumn) {
  // One column for each of SQLite's five storage types, so every reader meets its own type once
  // and the four others as errors.
  auto stmt = db_.prepare("SELECT NULL AS a, 1 AS b, 1.5 AS c, 'x' AS d, x'00' AS e");
  ASSERT_TRUE(*stmt->step());
  struct Case {
    int index;
    // The expected error of each reader; an empty string means that the read succeeds.
    std::string as_int, as_blob, as_text;
  };
  const std::vector<Case> cases = {
      {0, "Invalid column type Null at index: 0, name: a",
       "Invalid column type Null at index: 0, name: a",
       "Invalid column type Null at index: 0, name: a"},
      {1, "", "Invalid column type Integer at index: 1, name: b",
       "Invalid column type Integer at index: 1, name: b"},
      {2, "Invalid column type Real at index: 2, name: c",
       "Invalid column type Real at index: 2, name: c",
       "Invalid column type Real at index: 2, name: c"},
      {3, "Invalid column type Text at index: 3, name: d",
       "Invalid column type Text at index: 3, name: d", ""},
      {4, "Invalid column type Blob at index: 4, name: e", "",
       "Invalid column type Blob at index: 4, name: e"},
  };
  // Turns success into an empty string, so that one comparison covers both outcomes.
  auto error_of = [](const auto& result) { return result ? std::string() : result.error(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(error_of(stmt->column_int(c.index)), c.as_int);
    EXPECT_EQ(error_of(stmt->column_blob(c.index)), c.as_blob);
    EXPECT_EQ(error_of(stmt->column_text(c.index)), c.as_text);
  }
  // The optional readers take NULL as absence but refuse the other wrong types alike.
  EXPECT_FALSE(stmt->column_optional_blob(0)->has_value());
  // The outer result is a success here, holding an empty optional; a failed read would have no
  // value to dereference.
  EXPECT_FALSE(stmt->column_optional_int(0)->has_value());
  EXPECT_EQ(stmt->column_optional_blob(3).error(), "Invalid column type Text at index: 3, name: d");
}

TEST_F(ConnectionTest, SqliteErrorsPassUpInSqlitesOwnWords) {
  EXPECT_EQ(db_.prepare("SELECT * FROM nope").error(), "no such table: nope");
  // A text that does not compile is reported by the cache in the same way as by a plain prepare.
  EXPECT_EQ(db_.cached("SELEC 1").error(), "near \"SELEC\": syntax error");
  EXPECT_EQ(db_.exec("INSERT INTO items (id) VALUES (x'01')").error(),
            "NOT NULL constraint failed: items.kind");
  // The statement has a single parameter, so index 2 is past the end.
  auto stmt = db_.prepare("SELECT ?1");
  EXPECT_EQ(stmt->bind_int(2, 1).error(), "column index out of range");
}

TEST_F(ConnectionTest, APreparedStatementHoldsOneStatementOnly) {
  EXPECT_FALSE(db_.prepare("SELECT 1; SELECT 2"));
  // Blank text after the semicolon is no second statement and is accepted.
  EXPECT_TRUE(db_.prepare("SELECT 1;  \n"));
}

TEST_F(ConnectionTest, ABatchStopsAtItsFirstFailingStatement) {
  auto ran = db_.exec("CREATE TABLE a (x); INSERT INTO nope VALUES (1); CREATE TABLE b (x)");
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "no such table: nope");
  // Table a exists and b does not. A batch opens no transaction of its own, so what ran before the
  // failure stays; a caller that needs all or nothing must wrap it in one.
  EXPECT_EQ(query_int("SELECT count(*) FROM sqlite_master WHERE name IN ('a', 'b')"), 1);
}

// Row reads come from one cache; the writes that a batch such as a received page of notes runs
// once per item come from the other, with the existence check and the savepoint beside them.
// Every other statement is prepared for its call and finalized after it.
TEST_F(ConnectionTest, RowReadsAndPerItemWritesKeepTheirStatementsPreparedAndEverythingElseIsFinalized) {
  const ItemId id = testing::item_id(1);
  const PeerId peer = testing::peer_id(1);
  const ItemRow item = testing::plain_item(id, ItemKind::Note, "{}", "body");
  const BaseRow base{id, peer, SealedRow{EncState::Plain, std::nullopt, testing::bytes_of("base")}};
  // Twice each: a second call must find its statement in the cache, not prepare another.
  for (std::uint64_t round = 0; round < 2; ++round) {
    ASSERT_TRUE(db_.put_item_row(item));
    ASSERT_TRUE(db_.update_item_meta_row(testing::meta_of(item)));
    ASSERT_TRUE(db_.put_sync_base_row(base));
    ASSERT_TRUE(db_.delete_sync_base_row(id, peer));
    ASSERT_TRUE(db_.delete_tombstone(id));
    // The outer call begins a real transaction, the inner one a savepoint. Only the savepoint and
    // its release are kept prepared; the BEGIN and COMMIT around them are absent from the list
    // below.
    ASSERT_TRUE(with_transaction(db_, [&](Transaction&) {
      return with_transaction(db_, [&](Transaction& nested) { return nested.put_item_row(item); });
    }));
    ASSERT_TRUE(db_.get_item_meta_row(id));
    ASSERT_TRUE(db_.list_item_meta_rows(ItemKind::Note));
    ASSERT_TRUE(db_.list_item_rows_with_bodies(ItemKind::Note));
    ASSERT_TRUE(db_.get_item_body_row(id));
    ASSERT_TRUE(db_.get_sync_peer_row(peer));
    ASSERT_TRUE(db_.list_sync_peers());
    ASSERT_TRUE(db_.get_sync_base_row(id, peer));
    ASSERT_TRUE(db_.sync_base_notes_of_peer(peer));
    ASSERT_TRUE(db_.get_view_state_row(id));
    ASSERT_TRUE(db_.tombstones_since(0));
    ASSERT_TRUE(db_.get_sync_identity_row());
    ASSERT_TRUE(db_.item_exists(id));
    ASSERT_TRUE(db_.count_items_of_kind(ItemKind::Note));
    ASSERT_TRUE(db_.max_tombstone_seq());
    // The sequence number differs between rounds, 1 and then 2, while the item stays the same.
    ASSERT_TRUE(db_.put_tombstone(Tombstone{testing::item_id(2), ItemKind::Note, 1 + round}));
    ASSERT_TRUE(db_.delete_view_state_row(id));
  }
  ASSERT_TRUE(db_.delete_item_row(id));
  // The list has 11 reads and 8 writes. Each group fits a cache of sixteen, but the 19 together
  // would not fit a single one. The match is exact, so a statement prepared twice fails it, as
  // does one left over from a call that should have finalized its own, such as the count by kind
  // or the item deletion.
  EXPECT_THAT(
      prepared_statements(db_),
      UnorderedElementsAre(
          "SELECT kind, enc, meta_nonce, meta FROM items WHERE id = ?1",
          "SELECT id, enc, meta_nonce, meta FROM items WHERE kind = ?1",
          "SELECT id, enc, meta_nonce, meta, body_nonce, body FROM items WHERE kind = ?1",
          "SELECT enc, body_nonce, body FROM items WHERE id = ?1",
          "SELECT enc, nonce, payload FROM sync_peers WHERE id = ?1",
          "SELECT id, enc, nonce, payload FROM sync_peers ORDER BY id",
          "SELECT enc, nonce, payload FROM sync_bases WHERE note = ?1 AND peer = ?2",
          "SELECT note FROM sync_bases WHERE peer = ?1 ORDER BY note",
          "SELECT enc, nonce, payload FROM note_view_state WHERE note = ?1",
          "SELECT item, kind, seq FROM sync_tombstones WHERE seq > ?1 ORDER BY seq",
          "SELECT enc, nonce, payload FROM sync_identity WHERE slot = 1",
          "INSERT OR REPLACE INTO items\n"
          "               (id, kind, enc, meta_nonce, meta, body_nonce, body)\n"
          "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          "UPDATE items SET kind = ?2, enc = ?3, meta_nonce = ?4, meta = ?5 WHERE id = ?1",
          "SELECT COUNT(*) FROM items WHERE id = ?1",
          "INSERT OR REPLACE INTO sync_bases (note, peer, enc, nonce, payload)\n"
          "                 VALUES (?1, ?2, ?3, ?4, ?5)",
          "DELETE FROM sync_bases WHERE note = ?1 AND peer = ?2",
          "DELETE FROM sync_tombstones WHERE item = ?1",
          "SAVEPOINT tsl_nested",
          "RELEASE tsl_nested"));
  // Returned statements are reset: none of them keeps a read open or a write under way.
  for (sqlite3_stmt* s = sqlite3_next_stmt(db_.handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(db_.handle(), s)) {
    EXPECT_FALSE(sqlite3_stmt_busy(s)) << sqlite3_sql(s);
  }
}

// Each cache on its own: filling one evicts nothing of the other.
TEST_F(ConnectionTest, EachCacheHoldsSixteenStatementsAndEvictsItsOwnLeastRecentlyUsed) {
  using Cache = Result<Statement> (Connection::*)(std::string_view);
  struct Case {
    std::string_view name;
    Cache filled;
    Cache other;
  };
  const Case kCaches[] = {{"reads", &Connection::cached, &Connection::cached_write},
                          {"writes", &Connection::cached_write, &Connection::cached}};
  for (const auto& c : kCaches) {
    SCOPED_TRACE(c.name);
    // A new vault for each case, since statements left by the fixture's connection or by the case
    // before would upset the count.
    Connection db = create_schema(dir_.path() / fmt::format("{}.db", c.name)).value();
    ASSERT_TRUE((db.*c.other)("SELECT 'the other cache'"));
    auto text = [](int n) { return fmt::format("SELECT {}", n); };
    // Each returned statement is a temporary that ends with its assertion, so it is back in the
    // cache before the next text is asked for. Texts 0 to 15 fill the sixteen places.
    for (int n = 0; n < 16; ++n) ASSERT_TRUE((db.*c.filled)(text(n)));
    ASSERT_TRUE((db.*c.filled)(text(0)));  // now the most recently used; 1 is the oldest
    // The seventeenth text needs a place. Without the repeated use of 0 just before, 0 would be
    // the one evicted; now it is 1.
    ASSERT_TRUE((db.*c.filled)(text(16)));
    auto held = prepared_statements(db);
    // Sixteen in the filled cache and one in the other.
    EXPECT_EQ(held.size(), 17u);
    EXPECT_NE(std::find(held.begin(), held.end(), text(0)), held.end());
    EXPECT_EQ(std::find(held.begin(), held.end(), text(1)), held.end());
    EXPECT_NE(std::find(held.begin(), held.end(), text(16)), held.end());
    EXPECT_NE(std::find(held.begin(), held.end(), "SELECT 'the other cache'"), held.end());
  }
}

TEST_F(ConnectionTest, TwoUsersOfOneCachedTextEachGetAStatementAndOneIsKept) {
  {
    auto first = db_.cached("SELECT ?1");
    // The first statement is still in use, so the same text must yield a separate one; sharing it
    // would let the second binding and step disturb the first user's row.
    auto second = db_.cached("SELECT ?1");
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->bind_int(1, 1));
    ASSERT_TRUE(second->bind_int(1, 2));
    ASSERT_TRUE(*first->step());
    ASSERT_TRUE(*second->step());
    EXPECT_EQ(*first->column_int(0), 1);
    EXPECT_EQ(*second->column_int(0), 2);
  }
  // Both statements went back at the end of the block, but the cache keeps one for each text, and
  // the spare is finalized.
  EXPECT_THAT(prepared_statements(db_), ElementsAre("SELECT ?1"));
  // A statement back from the cache has lost its old bindings.
  auto again = db_.cached("SELECT ?1");
  ASSERT_TRUE(*again->step());
  // An unbound parameter reads as NULL, so an absent value shows that neither the 1 nor the 2 is
  // left.
  EXPECT_FALSE(again->column_optional_int(0)->has_value());
}

}  // namespace
}  // namespace tsl::db
