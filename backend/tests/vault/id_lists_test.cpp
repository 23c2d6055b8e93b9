/*
 * Checks the helpers that turn lists of items into hex ids or into a map keyed by id. The ids
 * differ only in their first byte, so the expected strings can be read off directly.
 */
#include "vault/id_lists.h"

#include <gtest/gtest.h>

namespace tsl::vault {
namespace {

ItemId id_with_first(std::uint8_t first) {
  ItemId id;
  id.bytes.front() = first;
  return id;
}

NoteMeta titled(std::string title) {
  NoteMeta meta;
  meta.title = std::move(title);
  return meta;
}

TEST(IdLists, IdsComeAsHexInRowOrder) {
  // The ids come in descending order, so a sorted result would fail, and 0x0a shows that a leading
  // zero is kept.
  ItemList<NoteMeta> notes{{id_with_first(0xa0), titled("a")}, {id_with_first(0x0a), titled("b")}};
  EXPECT_EQ(note_ids_hex(notes), (std::vector<std::string>{"a0000000000000000000000000000000",
                                                           "0a000000000000000000000000000000"}));
  ItemList<BlobMeta> blobs{{id_with_first(0xff), BlobMeta{}}};
  EXPECT_EQ(blob_ids_hex(blobs), std::vector<std::string>{"ff000000000000000000000000000000"});

  // The set is added to, not replaced: one entry already there plus two notes makes three.
  std::set<std::string> ids{"existing"};
  insert_note_ids_hex(notes, ids);
  EXPECT_EQ(ids.size(), 3u);
}

TEST(IdLists, TheIndexKeepsTheLaterOfTwoRowsWithOneId) {
  std::map<std::string, NoteMeta> index;
  index_notes_by_id({}, index);
  EXPECT_TRUE(index.empty());
  index_notes_by_id({{id_with_first(1), titled("first")}, {id_with_first(1), titled("second")}}, index);
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index.begin()->second.title, "second");
}

}  // namespace
}  // namespace tsl::vault
