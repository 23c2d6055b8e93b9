/*
 * Fills two callbacks in the application state with functions from notes and blobs.
 */
#include "notes/hooks.h"

#include "blobs/blobs.h"
#include "notes/vault_details.h"

namespace tsl::notes {

void install_notes_hooks(AppState& state) {
  state.hooks.seed_vault_details_note = seed_vault_details_note;
  state.hooks.sweep_orphaned_blobs = blobs::sweep_orphaned_blobs;
}

}  // namespace tsl::notes
