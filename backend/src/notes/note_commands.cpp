/*
 * Each command opens the vault through with_open_vault, hands it to one function that does the
 * reading, and returns that function's result unchanged, failures included.
 */
#include "notes/note_commands.h"

#include "notes/vault_access.h"

namespace tsl::notes {

Result<std::optional<Note>> get_note(AppState& state, const vault::ItemId& id) {
  return with_open_vault(state, [&](vault::Vault& vault) { return load_note_record(vault, id); });
}

Result<std::vector<Note>> get_all_notes(AppState& state) {
  return with_open_vault(state, [](vault::Vault& vault) { return list_all_notes(vault); });
}

Result<std::vector<Note>> get_notes_for_ref_lookup(AppState& state) {
  return with_open_vault(state, [](vault::Vault& vault) { return list_notes_for_ref_lookup(vault); });
}

}  // namespace tsl::notes
