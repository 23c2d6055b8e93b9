/*
 * Runs each change to the notes tree inside with_open_vault and leaves the work to a function from
 * notes/tree_operations.h, whose result or failure goes back to the caller as it is. Those
 * functions work on a vault that is already open, so a command's lambda marks how long the vault
 * is held.
 */
#include "notes/tree_commands.h"

#include "notes/tree_operations.h"
#include "notes/vault_access.h"

namespace tsl::notes {

Result<std::string> create_note(AppState& state, std::string_view title, std::optional<std::string_view> parent_id,
                                std::optional<bool> auto_checkpoint_enabled) {
  return with_open_vault(state, [&](vault::Vault& vault) {
    return create_note_item(vault, title, parent_id, auto_checkpoint_enabled.value_or(true));
  });
}

Result<void> move_note(AppState& state, const vault::ItemId& note, std::optional<std::string_view> new_parent_id,
                       std::int64_t new_sort_order) {
  return with_open_vault(state, [&](vault::Vault& vault) {
    return move_note_item(vault, note, new_parent_id, new_sort_order);
  });
}

Result<void> move_note_as_leaf(AppState& state, const vault::ItemId& note,
                               std::optional<std::string_view> new_parent_id, std::int64_t new_sort_order) {
  // Unlike move_note, this leaves the note's children behind under its old parent.
  return with_open_vault(state, [&](vault::Vault& vault) {
    return move_note_item_as_leaf(vault, note, new_parent_id, new_sort_order);
  });
}

Result<void> delete_note(AppState& state, const vault::ItemId& note) {
  // The note's children survive and move up to its parent.
  return with_open_vault(state, [&](vault::Vault& vault) { return delete_note_item(vault, note); });
}

Result<std::uint64_t> delete_note_subtree(AppState& state, const vault::ItemId& note) {
  // Descendants go too, and the answer counts the root with them.
  return with_open_vault(state, [&](vault::Vault& vault) { return delete_note_subtree_items(vault, note); });
}

Result<std::string> recover_deleted_note(AppState& state, const vault::ItemId& history_id) {
  return with_open_vault(state, [&](vault::Vault& vault) { return recover_deleted_note_item(vault, history_id); });
}

}  // namespace tsl::notes
