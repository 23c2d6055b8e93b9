#pragma once
// The command bodies that change a note's tags, colours, tree colour and automatic-checkpoint
// switch; each holds the "vault" lock while it runs.
#include "lib/shared/result.h"
#include "lib/state/app_state.h"
#include "notes/attributes.h"
#include "vault/model.h"

namespace tsl::notes {

Result<void> update_note_tags(AppState& state, const vault::ItemId& note, const TagList& tags);
Result<void> update_note_color(AppState& state, const vault::ItemId& note, OptionalText color, OptionalText treatment);
Result<void> update_note_leaf_color(AppState& state, const vault::ItemId& note, OptionalText color);

// Rewrites the flag even when it is unchanged; `updated` stays and no merge base is recorded,
// since the switch is not part of what paired devices merge. Switching on re-arms the note's
// automatic checkpoint.
Result<void> set_note_auto_checkpoint_enabled(AppState& state, const vault::ItemId& note, bool enabled);

}  // namespace tsl::notes
