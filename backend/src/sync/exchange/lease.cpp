// Taking the open vault for a sync exchange and putting it back.
#include "sync/exchange/lease.h"

namespace tsl::sync {

Result<VaultLease> begin_reconcile(AppState& state) {
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  if (!(*slot)->has_value()) {
    // An empty slot has two causes, told apart by the flag; if the flag's lock fails, the
    // no-database text is the answer.
    if (auto syncing = lock_named(state.sync_reconciling); syncing && **syncing) {
      return fail("A sync is already running");
    }
    return fail("No database is open \u2014 pick or create one from the database menu");
  }
  // Locked before the vault is moved, so a failure here leaves it in its slot.
  auto syncing = lock_named(state.sync_reconciling);
  if (!syncing) return syncing.failure();
  **syncing = true;
  vault::Vault vault = std::move(***slot);
  (*slot)->reset();
  return VaultLease(state, std::move(vault));
}

VaultLease::VaultLease(VaultLease&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)), vault_(std::move(other.vault_)) {
  // A moved-from optional still holds a value, hence the reset; the null state_ makes the other's
  // destructor return at once.
  other.vault_.reset();
}

VaultLease::~VaultLease() {
  if (state_ == nullptr) return;
  if (auto slot = state_->vault.lock_unless_failed()) {
    (*slot)->reset();
    **slot = std::move(vault_);
    vault_.reset();
    // Done with the slot still locked, so the next holder sees both changes together.
    if (auto syncing = state_->sync_reconciling.lock_unless_failed()) **syncing = false;
    return;
  }
  vault_.reset();
  if (auto syncing = state_->sync_reconciling.lock_unless_failed()) **syncing = false;
}

}  // namespace tsl::sync
