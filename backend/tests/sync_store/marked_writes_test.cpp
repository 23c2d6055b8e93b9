// The writers every feature writes notes through: bases from what is stored before the write, for
// notes only, none for the device a change came from, and in one transaction with the rows.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/peers.h"
#include "support/items.h"
#include "support/temp_dir.h"

#include "base/bytes.h"
#include "db/store.h"
#include "sync_store/codecs.h"
#include "sync_store/marked_writes.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::sync_store {
namespace {

using notes::testing::pair_device;
using notes::testing::peer_of;

ItemId item(std::uint8_t first) { return tsl::testing::id_of(first); }
PeerId peer(std::uint8_t first) { return peer_of(first); }

// Both times are fixed and equal, so notes made here differ in their title alone.
vault::NoteMeta note(std::string title) {
  vault::NoteMeta meta;
  meta.title = std::move(title);
  meta.created = meta.updated = "2024-01-01T00:00:00Z";
  return meta;
}

class MarkedWrites : public ::testing::Test {
 protected:
  // Relies on `dir_` being declared before `vault_`: members are initialised in that order, and
  // the vault's path comes from the folder.
  MarkedWrites() : vault_(vault::create_vault(dir_ / "a.vault", std::nullopt, std::nullopt).value()) {}

  void pair(std::uint8_t n) { pair_device(vault_, n); }

  // Builds the row without storing it, so the test decides which writer puts it into the vault.
  db::ItemRow note_row(std::uint8_t id, std::string title, std::string_view text) {
    return vault::seal_note_row(vault_, item(id), ItemKind::Note, note(std::move(title)), bytes_of(text)).value();
  }

  // The base of (note, peer) as "title|text", or "none".
  std::string base(std::uint8_t note_id, std::uint8_t peer_id) {
    // Three outcomes are kept apart: a failed query, no row, and a row that has to be opened with
    // the vault before its title and text can be read.
    auto row = vault_.connection().get_sync_base_row(item(note_id), peer(peer_id));
    EXPECT_TRUE(row) << row.error();
    if (!row || !*row) return "none";
    auto record = open_sync_base(vault_, **row);
    EXPECT_TRUE(record) << record.error();
    return record ? record->title + "|" + record->content : "unreadable";
  }

  // A missing body reads as "none", while a failed load ends the test through value().
  std::string text(std::uint8_t id) { return vault::load_note_body(vault_, item(id)).value().value_or("none"); }

  tsl::testing::TempDir dir_;
  vault::Vault vault_;
};

TEST_F(MarkedWrites, NewNotesGetEmptyBasesAndOtherKindsNone) {
  pair(1);
  pair(2);
  vault::TagMeta tag;
  tag.name = "travel";
  const std::vector<db::ItemRow> rows = {note_row(1, "Trip", "day one"),
                                         vault::seal_tag_row(vault_, item(2), ItemKind::Tag, tag, std::nullopt).value()};
  ASSERT_TRUE(put_item_rows_marked(vault_, rows));
  // Nothing was stored before the write, so the note's base is an empty title and text, shown as
  // "|", for both devices. The tag has no base at all.
  EXPECT_EQ((std::vector<std::string>{base(1, 1), base(1, 2), base(2, 1)}), (std::vector<std::string>{"|", "|", "none"}));
  EXPECT_EQ(text(1), "day one");
}

TEST_F(MarkedWrites, AChangedNoteKeepsItsFirstBaseAndTheSenderGetsNone) {
  pair(1);
  pair(2);
  // A new note gets empty bases for both devices. Deleting them next stands for both having agreed
  // on "first draft", so the following change has to record a new base.
  ASSERT_TRUE(put_note_marked(vault_, item(1), note("Plan"), "first draft"));
  ASSERT_TRUE(vault_.connection().delete_sync_base_row(item(1), peer(1)));
  ASSERT_TRUE(vault_.connection().delete_sync_base_row(item(1), peer(2)));

  const db::ItemRow second = note_row(1, "Plan", "second draft");
  // Names device 2 as the sender, so device 1 alone gets a base, holding the "first draft" that
  // was stored until now.
  ASSERT_TRUE(put_item_rows_marked(vault_, std::span(&second, 1), peer(2)));
  const db::ItemRow third = note_row(1, "Plan", "third draft");
  // Without a sender both devices are considered: device 1 already has a base and keeps it, device
  // 2 gets "second draft", the text this write replaces.
  ASSERT_TRUE(put_item_rows_marked(vault_, std::span(&third, 1)));
  EXPECT_EQ(base(1, 1), "Plan|first draft") << "the version before the first change since the last agreement";
  EXPECT_EQ(base(1, 2), "Plan|second draft") << "the sender of the second version got none for it";
  EXPECT_EQ(text(1), "third draft");
}

TEST_F(MarkedWrites, MetadataUpdatesMarkTheStoredVersionAndFailWhole) {
  pair(1);
  // Stores the note through the unmarked writer, so no base exists until the metadata update makes
  // one.
  ASSERT_TRUE(vault::put_note_item(vault_, item(1), note("Moved"), "its text"));
  const db::ItemMetaRow moved = vault::seal_note_meta(vault_, item(1), ItemKind::Note, note("Moved")).value();
  // The update carries no text, yet the base must hold the stored text as well as the title.
  ASSERT_TRUE(update_item_metas_marked(vault_, std::span(&moved, 1)));
  EXPECT_EQ(base(1, 1), "Moved|its text");

  // The second row has no item: nothing is written, the first note's base neither.
  ASSERT_TRUE(vault::put_note_item(vault_, item(2), note("Other"), "other text"));
  // The valid row comes first on purpose: its title and base would already be written when item 3
  // fails, so both must be rolled back.
  const std::vector<db::ItemMetaRow> rows = {vault::seal_note_meta(vault_, item(2), ItemKind::Note, note("Renamed")).value(),
                                             vault::seal_note_meta(vault_, item(3), ItemKind::Note, note("Gone")).value()};
  auto updated = update_item_metas_marked(vault_, rows);
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error(), "no such item to update");
  EXPECT_EQ(base(2, 1), "none");
  EXPECT_EQ(vault::load_note_meta(vault_, item(2)).value()->title, "Other");
}

TEST_F(MarkedWrites, WithoutPairedDevicesOnlyTheRowsAreWritten) {
  ASSERT_TRUE(put_note_marked(vault_, item(1), note("Alone"), "text"));
  EXPECT_EQ(text(1), "text");
  // Device 1 was not paired, so not even an empty base may appear under its id.
  EXPECT_TRUE(vault_.connection().sync_base_notes_of_peer(peer(1)).value().empty());
}

}  // namespace
}  // namespace tsl::sync_store
