/*
 * Passes tag loading to the open-vault gate, and moves each progress value into its slot under
 * that slot's own lock.
 */
#include "import/vault_steps.h"

#include <utility>

#include "notes/tags.h"

namespace tsl::import_ {

Result<std::unordered_set<std::string>> existing_tags_for_import(AppState& state) {
  return with_open_vault(state, notes::load_tag_names);
}

void set_import_progress(AppState& state, ImportProgress progress) {
  auto slot = state.import_progress.lock_unless_failed();
  if (slot) **slot = std::move(progress);
}

}  // namespace tsl::import_
