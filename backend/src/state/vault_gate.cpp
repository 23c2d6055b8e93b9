#include "state/vault_gate.h"

namespace tsl {

std::string no_database_message(AppState& state) {
  if (auto syncing = lock_named(state.sync_reconciling); syncing && **syncing) {
    return std::string(kSyncRunningMessage);
  }
  if (auto locked = lock_named(state.lock_state); locked && **locked) {
    return "Database is locked \u2014 enter its passphrase first";
  }
  return "No database is open \u2014 pick or create one from the database menu";
}

Result<void> refuse_while_syncing(AppState& state) {
  if (auto syncing = lock_named(state.sync_reconciling); syncing && **syncing) {
    return fail(std::string(kSyncRunningMessage));
  }
  return {};
}

}  // namespace tsl
