#pragma once
// Replacing a note's title and text. A save from the editor first keeps the stored version in an
// automatic checkpoint, once per note while the vault stays installed; the system's own writes
// (seeding, sync) replace the text without one. Either way the note's linked blobs are renewed
// from the new text, and paired devices get the stored version as their merge base first. A title
// and text past the note size limit are refused (notes/field_checks.h).
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/ids.h"
#include "base/result.h"
#include "state/app_state.h"
#include "vault/vault.h"

namespace tsl::notes {

// The key of a note in the automatic-checkpoint set: its id in lower-case hex, however the caller
// spelled it.
std::string checkpoint_key(const ItemId& note);

// Answers whether it wrote an automatic checkpoint: one is due when the note has them on and
// `checkpoints` lacks its key. The caller holds both locks and adds the key itself. An unchanged
// title and text write nothing and answer false.
Result<bool> update_note_text(vault::Vault& vault, const ItemId& note, std::string_view title, std::string_view text,
                              const std::set<std::string>& checkpoints);
// The same replacement without any checkpoint. `except` gets no merge base: the paired device
// whose version this is, which holds the note so already.
Result<void> write_note_text(vault::Vault& vault, const ItemId& note, std::string_view title, std::string_view text,
                             const std::optional<PeerId>& except = std::nullopt);

// The body of the editor's save: true when this call took the note's automatic checkpoint.
Result<bool> update_note(AppState& state, const ItemId& note, std::string_view title, std::string_view text);

// Rewrites the flag even when it is unchanged; `updated` stays and no merge base is recorded,
// since the switch is not part of what paired devices merge. Switching on re-arms the note's
// automatic checkpoint.
Result<void> set_note_auto_checkpoint_enabled(AppState& state, const ItemId& note, bool enabled);

}  // namespace tsl::notes
