#pragma once
// The device-local view state of a note: what is folded and filtered and where the view stands.
// It is stored sealed beside the note and never changes the note, its history or its merge bases.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/ids.h"
#include "base/result.h"
#include "json/value.h"
#include "state/app_state.h"
#include "vault/vault.h"

namespace tsl::json {
class Record;
}

namespace tsl::notes {

// Device-local view state of one note; every member may be absent and takes its default.
struct ViewState {
  std::map<std::string, bool> folds;
  std::optional<json::Value> position;  // null reads as absent
  std::map<std::string, json::Value> filters;
  bool filters_enabled = false;
  bool folds_enabled = false;

  bool operator==(const ViewState&) const = default;
};

const json::Record& json_record(const ViewState*);
Result<ViewState> view_state_from_json(std::string_view text);

// The stored JSON text exactly as stored, or "{}" when the note has none.
Result<std::string> load_view_state_json(vault::Vault& vault, const ItemId& note);
// The JSON text of a row already read, for a listing that reads them all at once.
Result<std::string> open_view_state_json(vault::Vault& vault, const db::ViewStateRow& row);
// The written form: "folds" always, the other members only when set.
std::string view_state_to_json(const ViewState& state);

// The update commands: each reads the stored state (an unreadable one counts as the default),
// applies its change and stores the state again. "Note not found" when no item has the id.
// The fold command is given the id as the page sent it.
Result<void> update_note_fold_state(AppState& state, std::string_view note_id, std::string_view key,
                                    bool collapsed);
// None removes the key.
Result<void> update_note_filter_state(AppState& state, const ItemId& note, std::string_view key,
                                      std::optional<json::Value> filter);
// Switching off also empties the folds (or filters).
Result<void> update_note_folds_enabled(AppState& state, const ItemId& note, bool enabled);
Result<void> update_note_filters_enabled(AppState& state, const ItemId& note, bool enabled);
// Null is a position like any other.
Result<void> update_note_view_position(AppState& state, const ItemId& note, json::Value position);

}  // namespace tsl::notes
