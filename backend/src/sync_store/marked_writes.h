#pragma once
// The one way a feature writes note rows: each write first gives every paired device that has no
// merge base for a note it touches the note's title and text as they stand, in the same
// transaction as the write, so that the next sync offers the change. Rows of other kinds pass
// through unmarked: deletions leave tombstones, tags and templates travel whole with every run,
// images with the notes that link them, snapshots by number. scripts/check-layers keeps the raw
// row writers out of the features, so that a new writer cannot skip this.
#include <optional>
#include <span>
#include <string_view>

#include "base/ids.h"
#include "base/result.h"
#include "db/rows.h"
#include "vault/item_records.h"
#include "vault/vault.h"

namespace tsl::sync_store {

// Whole rows, inserted or replacing theirs, in list order. `except` gets no base: the device a
// received change came from, which holds the note as it now stands here.
Result<void> put_item_rows_marked(vault::Vault& vault, std::span<const db::ItemRow> rows,
                                  const std::optional<PeerId>& except = std::nullopt);

// A note's new row, after the checkpoint of its stored version when one is due.
Result<void> put_note_row_marked(vault::Vault& vault, const std::optional<db::ItemRow>& checkpoint,
                                 const db::ItemRow& note, const std::optional<PeerId>& except = std::nullopt);

// One note's whole row, new or replacing the stored one.
Result<void> put_note_marked(vault::Vault& vault, const ItemId& id, const vault::NoteMeta& meta, std::string_view text);

// New metadata for stored items, their bodies kept; "no such item to update" when one is missing,
// and then nothing is written.
Result<void> update_item_metas_marked(vault::Vault& vault, std::span<const db::ItemMetaRow> rows);

// A note's metadata where only fields that no paired device receives changed (its automatic
// checkpoint switch): written without a mark, as the next sync would offer nothing new.
Result<void> update_unsynced_note_meta(vault::Vault& vault, const ItemId& id, const vault::NoteMeta& meta);

}  // namespace tsl::sync_store
