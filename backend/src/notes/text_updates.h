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
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "notes/note_records.h"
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
// whose version this is, which holds the note so already; a change it names is one the page has
// not read yet (Vault::unread_sync_writes).
Result<void> write_note_text(vault::Vault& vault, const ItemId& note, std::string_view title, std::string_view text,
                             const std::optional<PeerId>& except = std::nullopt);

// The page's reads of the whole list and of one note: what they answer the page has seen, so its
// saves of those notes are its own again.
Result<json::Encoded> page_reads_all_notes(vault::Vault& vault);
Result<std::optional<Note>> page_reads_note(vault::Vault& vault, const ItemId& note);

// The body of the editor's save: true when this call took the note's automatic checkpoint. A
// note a sync run replaced since the page last read it answers kSyncRunningMessage, as while the
// run holds the vault: the page merges what it typed into what the run brought, then saves.
Result<bool> update_note(AppState& state, const ItemId& note, std::string_view title, std::string_view text);

// Rewrites the flag even when it is unchanged; `updated` stays and no merge base is recorded,
// since the switch is not part of what paired devices merge. Switching on re-arms the note's
// automatic checkpoint.
Result<void> set_note_auto_checkpoint_enabled(AppState& state, const ItemId& note, bool enabled);

}  // namespace tsl::notes
