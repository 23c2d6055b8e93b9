#pragma once
// The shape of the notes tree: creating, moving, deleting and bringing back notes on the open
// vault its caller holds. Moves and deletions read every stored note row; creation and recovery
// find the new note's place in the vault's index of sibling orders. Each works out the rows that
// change, records the merge bases of paired devices, and only then writes: moves and deletions in
// one transaction, creation and recovery as single item writes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "db/rows.h"
#include "vault/codecs.h"
#include "vault/item_records.h"
#include "vault/vault.h"

namespace tsl::notes {

// One note's sealed metadata, applied in list order by a move's or deletion's transaction.
using MetaUpdate = db::ItemMetaRow;

// A fresh note's metadata: created and updated the same time now, no blobs, colours or tags.
vault::NoteMeta build_new_note_meta(std::string_view title, std::optional<std::string_view> parent,
                                    std::int64_t sort, bool auto_checkpoint);
// The number after the largest among the siblings under `parent` (none: the roots); 0 for none.
std::int64_t next_sort_order(const vault::ItemList<vault::NoteMeta>& rows, std::optional<std::string_view> parent);
// The same for the stored notes, from the vault's index of sibling orders.
Result<std::int64_t> next_sort_order(vault::Vault& vault, std::optional<std::string_view> parent);

// An empty note last under `parent`; answers its id in hex. "Parent note not found".
Result<std::string> create_note_item(vault::Vault& vault, std::string_view title,
                                     std::optional<std::string_view> parent, bool auto_checkpoint);

// The updates that put the note under `destination` at `sort`, later siblings moved up by one, the
// note last; nothing is written.
Result<std::vector<MetaUpdate>> plan_note_move(vault::Vault& vault, const vault::ItemList<vault::NoteMeta>& rows,
                                               const ItemId& note, std::optional<std::string_view> destination,
                                               std::int64_t sort);

// The note with its subtree.
Result<void> move_note_item(vault::Vault& vault, const ItemId& note, std::optional<std::string_view> destination,
                            std::int64_t sort);
// The note alone: its children take its old parent first.
Result<void> move_note_item_as_leaf(vault::Vault& vault, const ItemId& note,
                                    std::optional<std::string_view> destination, std::int64_t sort);

// Keeps a deletion snapshot; the children take the note's parent.
Result<void> delete_note_item(vault::Vault& vault, const ItemId& note);
// The note and everything below it, breadth first; answers how many notes went.
Result<std::uint64_t> delete_note_subtree_items(vault::Vault& vault, const ItemId& root);
// The note again under its old id, from its newest deletion snapshot; answers the id in hex.
Result<std::string> recover_deleted_note_item(vault::Vault& vault, const ItemId& note);

}  // namespace tsl::notes
