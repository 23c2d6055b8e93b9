/*
 * Checks how record_sync_bases stores, for each paired device that has none yet, the title and
 * text a note is to be merged against later. The fixture opens a fresh vault without a password;
 * pair adds devices, base reads back what was stored, and fail_writes_for makes chosen inserts
 * fail. The form for one note and the form for a batch share the rule that an existing base stays,
 * but differ on failure: the first keeps the rows already written, the second keeps none.
 */
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "base/hex.h"
#include "db/store.h"
#include "sync_store/bases.h"
#include "sync_store/codecs.h"
#include "vault/vault.h"

namespace tsl::sync_store {
namespace {

ItemId note_id(std::uint8_t first) {
  ItemId id;
  // Only the first byte varies. The filler differs from the one in peer_id, so a note and a peer
  // of the same number still have different ids.
  id.bytes.fill(0x44);
  id.bytes.front() = first;
  return id;
}

PeerId peer_id(std::uint8_t first) {
  PeerId id;
  id.bytes.fill(0x66);
  id.bytes.front() = first;
  return id;
}

class BasesTest : public ::testing::Test {
 protected:
  BasesTest() : vault_(vault::create_vault(dir_ / "a.vault", std::nullopt, std::nullopt).value()) {}

  void pair(std::uint8_t n) {
    sync_store::PeerRecord record;
    record.name = "device";
    record.paired_at = "2024-01-01T00:00:00Z";
    auto row = sync_store::seal_peer_record(vault_, peer_id(n), record);
    ASSERT_TRUE(row) << row.error();
    auto put = vault_.connection().put_sync_peer_row(*row);
    ASSERT_TRUE(put) << put.error();
  }

  // The base stored for (note, peer), or none.
  std::optional<sync_store::BaseRecord> base(std::uint8_t note, std::uint8_t peer) {
    auto row = vault_.connection().get_sync_base_row(note_id(note), peer_id(peer));
    EXPECT_TRUE(row) << row.error();
    // Two layers: the read may fail, or succeed and find no row. A failure is reported above and
    // also comes back as none.
    if (!row || !*row) return std::nullopt;
    auto record = sync_store::open_sync_base(vault_, **row);
    EXPECT_TRUE(record) << record.error();
    return record ? std::optional(*record) : std::nullopt;
  }

  // Makes every write of a base whose column (note or peer) holds the id fail, as a full disk
  // would midway.
  void fail_writes_for(std::string_view column, std::span<const std::uint8_t> id) {
    // SQLite's hex gives capitals, hence lower. RAISE(ABORT) undoes just the failing insert and
    // leaves an open transaction open, so rows written earlier vanish only if the code under test
    // rolls back.
    auto made = vault_.connection().exec(fmt::format(
        "CREATE TRIGGER refuse BEFORE INSERT ON sync_bases WHEN lower(hex(NEW.{})) = '{}' "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END",
        column, hex_string(id)));
    ASSERT_TRUE(made) << made.error();
  }

  // Declared before the vault so that it is destroyed after it: the vault's file lies in this
  // directory.
  tsl::testing::TempDir dir_;
  vault::Vault vault_;
};

const sync_store::BaseRecord kOld{1, "old title", "old text"};

TEST_F(BasesTest, WritesOneBasePerPairedDeviceWithoutOne) {
  pair(1);
  pair(2);
  auto first = record_sync_bases(vault_, note_id(1), "old title", "old text");
  ASSERT_TRUE(first) << first.error();
  // The result counts bases written, not devices visited, which is why the repeat below returns 0.
  EXPECT_EQ(*first, 2u);

  // A later change keeps the version before the first one.
  auto again = record_sync_bases(vault_, note_id(1), "newer", "newer text");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, 0u);
  EXPECT_EQ(base(1, 1), kOld);
  EXPECT_EQ(base(1, 2), kOld);

  // A device paired since then gets the version as it stands now; the others keep theirs.
  pair(3);
  auto third = record_sync_bases(vault_, note_id(1), "newer", "newer text");
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(*third, 1u);
  EXPECT_EQ(base(1, 1), kOld);
  EXPECT_EQ(base(1, 3), (sync_store::BaseRecord{1, "newer", "newer text"}));
}

// A note received from device 1 holds there as it stands here: only the others get a base.
TEST_F(BasesTest, LeavesOutTheDeviceANoteCameFrom) {
  pair(1);
  pair(2);
  auto count = record_sync_bases(vault_, note_id(1), "", "", peer_id(1));
  ASSERT_TRUE(count) << count.error();
  EXPECT_EQ(*count, 1u);
  EXPECT_FALSE(base(1, 1).has_value());
  // Empty texts still make a base, which is not the same as having none.
  EXPECT_EQ(base(1, 2), (sync_store::BaseRecord{1, "", ""}));
}

TEST_F(BasesTest, WritesNothingWithoutPairedDevices) {
  auto count = record_sync_bases(vault_, note_id(1), "", "");
  ASSERT_TRUE(count) << count.error();
  EXPECT_EQ(*count, 0u);
  const NoteBase notes[] = {{note_id(1), "", ""}};
  auto batch = record_sync_bases(vault_, notes);
  ASSERT_TRUE(batch) << batch.error();
  EXPECT_EQ(*batch, 0u);
}

TEST_F(BasesTest, UnreadablePeerStopsBeforeAnyBase) {
  pair(1);
  // A lone brace stored unencrypted, so opening this peer fails in parsing. Peer 1 is readable and
  // still gets no base: the peers are all opened before the first write.
  db::PeerRow broken{peer_id(2), db::SealedRow{EncState::Plain, std::nullopt, {'{'}}};
  ASSERT_TRUE(vault_.connection().put_sync_peer_row(broken));
  auto count = record_sync_bases(vault_, note_id(1), "t", "c");
  ASSERT_FALSE(count);
  EXPECT_TRUE(count.error().starts_with("sync peer payload is not valid JSON: ")) << count.error();
  EXPECT_EQ(base(1, 1), std::nullopt);
}

TEST_F(BasesTest, SingleNoteKeepsTheRowsWrittenBeforeAFailure) {
  pair(1);
  pair(2);
  fail_writes_for("peer", peer_id(2).view());
  auto count = record_sync_bases(vault_, note_id(1), "t", "c");
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error(), "disk is full");
  // Peer 1 is written before peer 2 fails, and nothing takes its row back: no transaction spans
  // the rows of a single note.
  EXPECT_EQ(base(1, 1), (sync_store::BaseRecord{1, "t", "c"}));
  EXPECT_EQ(base(1, 2), std::nullopt);
}

TEST_F(BasesTest, BatchWritesEveryNotesBasesInOneGo) {
  pair(1);
  pair(2);
  ASSERT_TRUE(record_sync_bases(vault_, note_id(1), "old title", "old text"));
  // Leaves note 1 with a base for peer 1 alone, so the batch adds one for it and two for note 2,
  // three in all.
  ASSERT_TRUE(vault_.connection().delete_sync_base_row(note_id(1), peer_id(2)));

  const NoteBase notes[] = {{note_id(1), "moved", "moved text"}, {note_id(2), "sibling", "its text"}};
  auto count = record_sync_bases(vault_, notes);
  ASSERT_TRUE(count) << count.error();
  EXPECT_EQ(*count, 3u);
  EXPECT_EQ(base(1, 1), kOld);
  EXPECT_EQ(base(1, 2), (sync_store::BaseRecord{1, "moved", "moved text"}));
  EXPECT_EQ(base(2, 1), (sync_store::BaseRecord{1, "sibling", "its text"}));
  EXPECT_EQ(base(2, 2), (sync_store::BaseRecord{1, "sibling", "its text"}));
}

TEST_F(BasesTest, BatchFailingMidwayLeavesNoBase) {
  pair(1);
  pair(2);
  // Note 1 comes first in the batch, so its rows are already in place when note 2 fails; they have
  // to go again.
  fail_writes_for("note", note_id(2).view());
  const NoteBase notes[] = {{note_id(1), "a", "a"}, {note_id(2), "b", "b"}, {note_id(3), "c", "c"}};
  auto count = record_sync_bases(vault_, notes);
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error(), "disk is full");
  for (std::uint8_t note : {1, 2, 3}) {
    for (std::uint8_t peer : {1, 2}) EXPECT_EQ(base(note, peer), std::nullopt);
  }
  // Autocommit is on only while no transaction is open, so the failed batch has closed its own.
  EXPECT_TRUE(vault_.connection().in_autocommit());
}

}  // namespace
}  // namespace tsl::sync_store
