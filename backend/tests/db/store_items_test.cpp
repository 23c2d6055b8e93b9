/*
 * Checks how item rows travel between typed values and the items table: put, read by id, list by
 * kind, update, count and delete. The fixture supplies the open store db_ and raw SQL helpers,
 * which look behind the store or plant rows with wrong types and lengths. Reads by id answer a
 * Result around an optional, and the tests keep a failure, an absent value and an empty value
 * apart. The table of bad rows pins down which read converts which column, and in what order.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/fixture.h"
#include "db/store.h"

namespace tsl::db {
namespace {

using testing::bytes_of;
using testing::item_id;
using testing::meta_of;
using testing::plain_item;

class ItemStore : public testing::VaultTest {
 protected:
  // Stores a row through raw SQL: `values` is the text of the seven columns.
  void raw_item(std::string_view values) {
    // The values are pasted in as SQL text and not bound, so a case can choose the storage type
    // and length of each column freely.
    sql(fmt::format("INSERT INTO items (id, kind, enc, meta_nonce, meta, body_nonce, body) "
                    "VALUES ({})",
                    values));
  }
};

const ItemId kA = item_id(0xa0);
const ItemId kB = item_id(0xb0);

TEST_F(ItemStore, RowsComeBackAsTheyWereWritten) {
  // The two nonces and the two payloads differ, so swapped columns would be noticed.
  ItemRow sealed{kA,
                 ItemKind::Note,
                 EncState::Sealed,
                 Bytes(24, 1),
                 bytes_of("sealed meta"),
                 ItemBody{Bytes(24, 2), bytes_of("sealed body")}};
  ItemRow tag = plain_item(kB, ItemKind::Tag, "{\"name\":\"t\"}");
  ASSERT_TRUE(db_.put_item_row(sealed));
  ASSERT_TRUE(db_.put_item_row(tag));

  // The first star opens the Result, the second the optional inside it.
  EXPECT_EQ(**db_.get_item_meta_row(kA), meta_of(sealed));
  EXPECT_EQ(**db_.get_item_body_row(kA),
            (ItemBodyRow{EncState::Sealed, Bytes(24, 2), bytes_of("sealed body")}));
  EXPECT_EQ(*db_.list_item_rows_with_bodies(ItemKind::Note), std::vector{sealed});
  EXPECT_EQ(*db_.list_item_meta_rows(ItemKind::Note), std::vector{meta_of(sealed)});
  EXPECT_EQ(*db_.list_item_rows_with_bodies(ItemKind::Tag), std::vector{tag});
  // The tag exists but has no body. A missing item gives the same answer from this call, so only
  // item_exists or the meta read can tell the two apart.
  EXPECT_FALSE(db_.get_item_body_row(kB)->has_value());
  EXPECT_EQ(*db_.count_items_of_kind(ItemKind::Note), 1);
  EXPECT_EQ(*db_.count_items_of_kind(ItemKind::Tag), 1);
}

TEST_F(ItemStore, AnEmptyBodyAndAnEmptyMetaStayEmptyNotAbsent) {
  // The empty fourth argument means a body of zero bytes, while leaving it out means no body at
  // all.
  ASSERT_TRUE(db_.put_item_row(plain_item(kA, ItemKind::Note, "", "")));
  // SQLite binds a null pointer as NULL even when the length is 0, and an empty byte vector may
  // have just such a pointer. The typeof checks make sure that an empty blob was stored.
  EXPECT_EQ(query_int("SELECT count(*) FROM items WHERE typeof(body) = 'blob' "
                      "AND length(body) = 0 AND typeof(meta) = 'blob'"),
            1);
  auto body = db_.get_item_body_row(kA);
  ASSERT_TRUE(body && body->has_value());
  EXPECT_TRUE((*body)->body.empty());
  auto listed = db_.list_item_rows_with_bodies(ItemKind::Note);
  ASSERT_EQ(listed->size(), 1u);
  ASSERT_TRUE(listed->front().body.has_value());
  EXPECT_TRUE(listed->front().body->body.empty());
  EXPECT_TRUE(listed->front().meta.empty());
}

TEST_F(ItemStore, AKindWithoutRowsCountsZeroAndListsNothing) {
  // A row of another kind is present, so the zero comes from the filter and not from an empty
  // table.
  ASSERT_TRUE(db_.put_item_row(plain_item(kA, ItemKind::Note, "{}", "x")));
  EXPECT_EQ(*db_.count_items_of_kind(ItemKind::Blob), 0);
  EXPECT_TRUE(db_.list_item_meta_rows(ItemKind::Blob)->empty());
  EXPECT_TRUE(db_.list_item_rows_with_bodies(ItemKind::Blob)->empty());
}

TEST_F(ItemStore, APutReplacesTheWholeRowKindAndBodyIncluded) {
  ASSERT_TRUE(db_.put_item_row(plain_item(kA, ItemKind::Note, "old", "old body")));
  // The second put has no body. It must clear the old one, not merge with it, or a tag would carry
  // a note's text.
  ASSERT_TRUE(db_.put_item_row(plain_item(kA, ItemKind::Tag, "new")));
  EXPECT_EQ((*db_.get_item_meta_row(kA))->kind, ItemKind::Tag);
  EXPECT_FALSE(db_.get_item_body_row(kA)->has_value());
  EXPECT_EQ(query_int("SELECT count(*) FROM items WHERE body IS NULL AND body_nonce IS NULL"), 1);
  EXPECT_TRUE(*db_.item_exists(kA));
  EXPECT_EQ(*db_.count_items_of_kind(ItemKind::Note), 0);
}

TEST_F(ItemStore, AnUpdateChangesTheMetaAndKeepsTheBody) {
  ItemRow row = plain_item(kA, ItemKind::Note, "v1", "body");
  ASSERT_TRUE(db_.put_item_row(row));
  ItemMetaRow meta = meta_of(row);
  // SQLite counts a row matched by UPDATE as changed even if its values stay equal, so the second
  // "v3" must not be taken for a missing item.
  for (std::string_view version : {"v2", "v3", "v3"}) {  // the same values still count as a change
    meta.meta = bytes_of(version);
    auto updated = db_.update_item_meta_row(meta);
    ASSERT_TRUE(updated) << updated.error();
  }
  EXPECT_EQ((*db_.get_item_meta_row(kA))->meta, bytes_of("v3"));
  EXPECT_EQ((*db_.get_item_body_row(kA))->body, bytes_of("body"));
}

TEST_F(ItemStore, AnUpdateOfAMissingItemFailsAndChangesNothing) {
  ASSERT_TRUE(db_.put_item_row(plain_item(kA, ItemKind::Note, "v1")));
  auto updated = db_.update_item_meta_row(meta_of(plain_item(kB, ItemKind::Note, "v2")));
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error(), "no such item to update");
  // A count of 2 would mean that the update had inserted the row it could not find.
  EXPECT_EQ(query_int("SELECT count(*) FROM items"), 1);
}

TEST_F(ItemStore, MissingRowsAreNoError) {
  EXPECT_FALSE(db_.get_item_meta_row(kA)->has_value());
  EXPECT_FALSE(db_.get_item_body_row(kA)->has_value());
  EXPECT_FALSE(*db_.item_exists(kA));
  ASSERT_TRUE(db_.put_item_row(plain_item(kA, ItemKind::Snapshot, "{}", "text")));
  // The answer says whether a row was there to delete: true the first time, false the second, and
  // neither is a failure.
  EXPECT_TRUE(*db_.delete_item_row(kA));
  EXPECT_FALSE(*db_.delete_item_row(kA));
}

TEST_F(ItemStore, ASealedRowWithoutNonceIsReturnedUnchanged) {
  // The store does not tie the nonce to the encryption state. Whoever opens the payload has to
  // deal with a sealed row that lacks one.
  ItemRow row{kA, ItemKind::Note, EncState::Sealed, std::nullopt, bytes_of("m"),
              ItemBody{std::nullopt, bytes_of("b")}};
  ASSERT_TRUE(db_.put_item_row(row));
  EXPECT_EQ(*db_.list_item_rows_with_bodies(ItemKind::Note), std::vector{row});
}

TEST_F(ItemStore, AListedBodylessRowDropsItsStoredBodyNonce) {
  // The body is NULL but its nonce is x'0102'. A nonce lives inside ItemBody, so without a body
  // the row has no place to return it.
  raw_item("x'a0111111111111111111111111111100', 1, 0, NULL, x'7b7d', x'0102', NULL");
  auto rows = db_.list_item_rows_with_bodies(ItemKind::Note);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_FALSE(rows->front().body.has_value());
}

TEST_F(ItemStore, AVisitorsFailureEndsTheWalkAndIsTheAnswer) {
  ASSERT_TRUE(db_.put_item_row(plain_item(kA, ItemKind::Note, "{}", "a")));
  ASSERT_TRUE(db_.put_item_row(plain_item(kB, ItemKind::Note, "{}", "b")));
  int visited = 0;
  auto walked = db_.visit_item_rows_with_bodies(ItemKind::Note, [&](ItemRow&& row) -> Result<void> {
    ++visited;
    EXPECT_TRUE(row.body.has_value());
    // Two rows match, so a visit count of 1 shows that the failure stopped the walk. Its text
    // comes back unchanged.
    return fail("stop");
  });
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error(), "stop");
  EXPECT_EQ(visited, 1);
}

// The reads convert different columns, so one stored row can fail in one of them and pass in
// another; hence a separate expected text for each.
struct BadRow {
  std::string values;      // the seven stored columns; the row is of kind 1 unless they say so
  std::string meta_error;  // what get_item_meta_row of id a0… answers
  std::string body_error;  // what get_item_body_row of that id answers ("" when it succeeds)
  std::string list_error;  // what both listings of kind 1 answer ("" when they succeed)
  std::int64_t notes = 2;  // rows of kind 1, the good row beside it included
};

// The same id as kA, as an SQL literal, so that a planted row is found by the typed reads.
const std::string kIdA = "x'a0111111111111111111111111111100'";

TEST_F(ItemStore, StoredRowsThatDoNotConvertFailWithTheirReason) {
  // The index in a message is the position in that read's own select: enc is 1 in the meta read
  // but 0 in the body read. Ids of 15 or 17 bytes do not equal kA, so the reads by id find nothing
  // and only the listings fail. Kinds 7 and 1.5 fall outside the filter for kind 1, which leaves
  // the good row as the only note. With enc 2 and a NULL body, the body read answers "no body"
  // before it looks at enc.
  const BadRow cases[] = {
      {"x'a01111111111111111111111111111', 1, 0, NULL, x'00', NULL, x'00'", "", "",
       "item id is 15 bytes, expected 16"},
      {"x'a011111111111111111111111111110000', 1, 0, NULL, x'00', NULL, x'00'", "", "",
       "item id is 17 bytes, expected 16"},
      {kIdA + ", 1, 2, NULL, x'00', NULL, x'00'", "unrecognized item encryption state: 2",
       "unrecognized item encryption state: 2", "unrecognized item encryption state: 2"},
      {kIdA + ", 1, 2, NULL, x'00', NULL, NULL", "unrecognized item encryption state: 2", "",
       "unrecognized item encryption state: 2"},
      {kIdA + ", 7, 0, NULL, x'00', NULL, x'00'", "unrecognized item kind: 7", "", "", 1},
      {kIdA + ", 1, 'x', NULL, x'00', NULL, x'00'", "Invalid column type Text at index: 1, name: enc",
       "Invalid column type Text at index: 0, name: enc",
       "Invalid column type Text at index: 1, name: enc"},
      {kIdA + ", 1.5, 0, NULL, x'00', NULL, x'00'",
       "Invalid column type Real at index: 0, name: kind", "", "", 1},
      {kIdA + ", 1, 0, 5, 'text', NULL, x'00'",
       "Invalid column type Integer at index: 2, name: meta_nonce", "",
       "Invalid column type Integer at index: 2, name: meta_nonce"},
      {kIdA + ", 1, 0, NULL, 'text', NULL, 'body'", "Invalid column type Text at index: 3, name: meta",
       "Invalid column type Text at index: 2, name: body",
       "Invalid column type Text at index: 3, name: meta"},
      {"'a text id', 1, 0, NULL, x'00', NULL, x'00'", "", "",
       "Invalid column type Text at index: 0, name: id"},
  };
  // A good row of the same kind beside the bad one: a listing never gives a part.
  ASSERT_TRUE(db_.put_item_row(plain_item(kB, ItemKind::Note, "{}", "ok")));
  // Success becomes an empty text, matching the empty fields of the table. A row that was not
  // found counts as success here.
  auto error_of = [](const auto& result) { return result ? std::string() : result.error(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    // Only the good row stays. An earlier bad row would otherwise spoil the listings of later
    // cases or collide with their id.
    sql("DELETE FROM items WHERE id <> x'b0111111111111111111111111111100'");
    raw_item(c.values);
    EXPECT_EQ(error_of(db_.get_item_meta_row(kA)), c.meta_error);
    EXPECT_EQ(error_of(db_.get_item_body_row(kA)), c.body_error);
    EXPECT_EQ(error_of(db_.list_item_meta_rows(ItemKind::Note)), c.list_error);
    EXPECT_EQ(error_of(db_.list_item_rows_with_bodies(ItemKind::Note)), c.list_error);
    // Neither the count nor the existence check reads enc, kind or the payloads.
    EXPECT_EQ(*db_.count_items_of_kind(ItemKind::Note), c.notes);
    EXPECT_TRUE(db_.item_exists(kB));
  }
}

TEST_F(ItemStore, ARowOfAnUnknownKindShowsUpInNoListing) {
  raw_item(kIdA + ", 7, 0, NULL, x'00', NULL, x'00'");
  for (auto kind : {ItemKind::Note, ItemKind::Snapshot, ItemKind::Blob, ItemKind::Tag,
                    ItemKind::Template}) {
    // The listing succeeds and is empty: a row that the filter leaves out is not converted, so its
    // kind 7 raises no error.
    EXPECT_TRUE(db_.list_item_rows_with_bodies(kind)->empty());
  }
  // The row is still in the table, although these listings give no hint of it.
  EXPECT_TRUE(*db_.item_exists(kA));
}

}  // namespace
}  // namespace tsl::db
