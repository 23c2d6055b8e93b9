#pragma once
// Snapshots: frozen copies of a note's text with its title, parent and breadcrumb at that moment.
// Every snapshot row is built here; the callers write it, alone or inside their own transaction,
// and already hold the open vault.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/ids.h"
#include "base/result.h"
#include "db/rows.h"
#include "vault/codecs.h"
#include "vault/item_records.h"
#include "vault/vault.h"

namespace tsl::notes {

// The sealed snapshot row under `snapshot`, stamped with the wall clock now. Only the title and
// parent of `note_meta` are used; the breadcrumb is the caller's. Writes nothing.
Result<db::ItemRow> store_snapshot(const vault::Vault& vault, const ItemId& snapshot, const ItemId& note,
                                   const vault::NoteMeta& note_meta, std::string_view text, std::string_view breadcrumb,
                                   vault::SnapshotKind kind, std::optional<std::string_view> label);
// store_snapshot under a new random id. Writes nothing.
Result<db::ItemRow> create_snapshot(const vault::Vault& vault, const ItemId& note, const vault::NoteMeta& note_meta,
                                    std::string_view text, std::string_view breadcrumb, vault::SnapshotKind kind,
                                    std::optional<std::string_view> label);
// A snapshot of the note as it is stored now, written at once; answers its id in hex.
Result<std::string> take_note_snapshot(vault::Vault& vault, const ItemId& note, vault::SnapshotKind kind);

// The ids of every stored note, as 32 lower-case hex digits: the live histories.
Result<std::set<std::string>> live_note_ids(vault::Vault& vault);
// The snapshots whose history id is byte for byte `history_id`, newest first.
Result<vault::ItemList<vault::SnapshotMeta>> history_snapshots(vault::Vault& vault, std::string_view history_id);
// Newest first: created, then seq, then id, each descending.
void sort_in_snapshot_order(vault::ItemList<vault::SnapshotMeta>& snapshots);
// The space a snapshot counts for: its text, title, breadcrumb and label, in bytes.
std::int64_t snapshot_logical_size(const vault::SnapshotMeta& meta);

}  // namespace tsl::notes
