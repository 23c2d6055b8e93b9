#pragma once
// The command bodies that read notes; each holds the "vault" lock while it runs.
#include <optional>
#include <vector>

#include "lib/shared/result.h"
#include "lib/state/app_state.h"
#include "notes/note_records.h"
#include "vault/model.h"

namespace tsl::notes {

// None when no item has the id.
Result<std::optional<Note>> get_note(AppState& state, const vault::ItemId& id);
Result<std::vector<Note>> get_all_notes(AppState& state);
Result<std::vector<Note>> get_notes_for_ref_lookup(AppState& state);

}  // namespace tsl::notes
