#pragma once
// Notes as the page receives them, the note lists, and the read side of the notes tree that tree
// operations, snapshots and sync build on. Every operation runs on the open vault its caller holds.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "json/encoded.h"
#include "vault/codecs.h"
#include "vault/item_records.h"
#include "vault/vault.h"

namespace tsl::json {
class Record;
}

namespace tsl::notes {

// One note as the page receives it; compact JSON in this member order.
struct Note {
  std::string id;
  std::optional<std::string> parent_id;
  std::string title;
  std::string content;
  std::int64_t sort_order = 0;
  std::string created_at;
  std::string updated_at;
  std::string view_state;  // the stored JSON text, "{}" when the note has none
  std::string history_id;  // always the id again
  bool auto_checkpoint_enabled = false;
  std::optional<std::string> leaf_color;
  std::optional<std::string> note_color;
  std::optional<std::string> note_color_treatment;
  std::optional<std::vector<std::string>> tags;

  bool operator==(const Note&) const = default;
};
const json::Record& json_record(const Note*);

// The record of a note whose metadata and text are at hand; reads its view state.
Result<Note> build_note_record(vault::Vault& vault, const ItemId& id, vault::NoteMeta meta, std::string text);
// The same with the view state's JSON text already at hand.
Note note_record(const ItemId& id, vault::NoteMeta meta, std::string text, std::string view_state);
// None when no item has the id; the item's kind is not looked at.
Result<std::optional<Note>> load_note_record(vault::Vault& vault, const ItemId& id);
// Every note's record in note_list_order; the first note that fails to open fails all.
Result<std::vector<Note>> list_all_notes(vault::Vault& vault);
// The same list written as its JSON array, each record written once as it is opened: what
// get_all_notes answers, at the cost of moving its bytes.
Result<json::Encoded> encode_all_notes(vault::Vault& vault);
// As list_all_notes, with the text kept only where it holds a reference entry.
Result<std::vector<Note>> list_notes_for_ref_lookup(vault::Vault& vault);
// Every stored note row in note_order: what tree operations and sync work on.
Result<vault::ItemList<vault::NoteMeta>> load_notes_sorted(vault::Vault& vault);

// The titles of a note's ancestors, root first, joined by " › "; empty for a root note. A
// parent that names no note ends the chain there; a loop fails.
Result<std::string> note_breadcrumb(const vault::ItemList<vault::NoteMeta>& notes,
                                    std::optional<std::string_view> parent);
// The same over an index built once (index_notes_by_id), for callers that need many breadcrumbs.
Result<std::string> note_breadcrumb(const std::map<std::string, vault::NoteMeta>& index,
                                    std::optional<std::string_view> parent);
// The same read from the vault one ancestor at a time, for a single breadcrumb: its cost is the
// note's depth, whatever the vault's size.
Result<std::string> note_breadcrumb(vault::Vault& vault, std::optional<std::string_view> parent);

}  // namespace tsl::notes
