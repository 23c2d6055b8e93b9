/*
 * Hands out the "vault" lock only with a vault in it, and otherwise picks the text that says why
 * there is none.
 */
#include "state/vault_gate.h"

namespace tsl {

std::string no_database_message(AppState& state) {
  // A lock marked failed counts as "no" here, so the answer falls through to the next text.
  if (auto syncing = lock_named(state.sync_reconciling); syncing && **syncing) {
    return std::string(kSyncRunningMessage);
  }
  if (auto locked = lock_named(state.lock_state); locked && **locked) {
    return "Database is locked \u2014 enter its passphrase first";
  }
  return "No database is open \u2014 pick or create one from the database menu";
}

namespace {

// The slot held, or the failure: `no_vault` gives the text for an empty slot.
template <class NoVault>
Result<VaultSlot> lock_with(AppState& state, NoVault no_vault) {
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  // The slot is still held while `no_vault` runs, so any lock it takes must rank above "vault".
  if (!(*slot)->has_value()) return fail(no_vault());
  return std::move(*slot);
}

}  // namespace

Result<VaultSlot> lock_open_vault(AppState& state) {
  return lock_with(state, [&] { return no_database_message(state); });
}

Result<VaultSlot> lock_open_vault(AppState& state, std::string_view no_vault) {
  return lock_with(state, [&] { return std::string(no_vault); });
}

Result<void> refuse_while_syncing(AppState& state) {
  if (auto syncing = lock_named(state.sync_reconciling); syncing && **syncing) {
    return fail(std::string(kSyncRunningMessage));
  }
  return {};
}

}  // namespace tsl
