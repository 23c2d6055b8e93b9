/*
 * Runs edits of a note's metadata inside with_open_vault, which hands each callback the open
 * vault. Tags and colours go straight on to the setters that compare and write. The checkpoint
 * switch loads and writes the record here and, when turned on, also erases the note's entry from
 * the shared automatic-checkpoint state.
 */
#include "notes/attribute_commands.h"

#include "notes/text_updates.h"
#include "notes/vault_access.h"
#include "vault/codecs.h"

namespace tsl::notes {

Result<void> update_note_tags(AppState& state, const vault::ItemId& note, const TagList& tags) {
  return with_open_vault(state, [&](vault::Vault& vault) { return set_note_tags(vault, note, tags); });
}

Result<void> update_note_color(AppState& state, const vault::ItemId& note, OptionalText color, OptionalText treatment) {
  return with_open_vault(state, [&](vault::Vault& vault) { return set_note_color(vault, note, color, treatment); });
}

Result<void> update_note_leaf_color(AppState& state, const vault::ItemId& note, OptionalText color) {
  return with_open_vault(state, [&](vault::Vault& vault) { return set_note_leaf_color(vault, note, color); });
}

Result<void> set_note_auto_checkpoint_enabled(AppState& state, const vault::ItemId& note, bool enabled) {
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    auto meta = vault::load_note_meta(vault, note);
    if (!meta) return meta.failure();
    // A load can succeed and still hold no record, so the two cases are tested apart.
    if (!*meta) return fail("Note not found");
    (*meta)->auto_checkpoint = enabled;
    auto written = vault::update_note_meta(vault, note, vault::ItemKind::Note, **meta);
    if (!written) return written;
    // Switching off ends with the stored flag; only switching on goes on to drop the note's
    // checkpoint entry.
    if (!enabled) return {};
    // Taken after the write and while "vault" is still held, the order every save also takes.
    auto checkpoints = lock_auto_checkpoints(state);
    if (!checkpoints) return checkpoints.failure();
    (*checkpoints)->erase(checkpoint_key(note));
    return {};
  });
}

}  // namespace tsl::notes
