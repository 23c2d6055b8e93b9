#pragma once
// A sync run's hold on the open vault: the vault taken out of the "vault" slot for one exchange,
// so no command writes to it meanwhile, and put back when the lease ends. While a lease exists
// "sync-reconciling" is true, and vault-bound commands answer that a sync is running.
#include <optional>

#include "base/result.h"
#include "state/app_state.h"
#include "vault/vault.h"

namespace tsl::sync {

class VaultLease {
 public:
  VaultLease(VaultLease&& other) noexcept;
  VaultLease& operator=(VaultLease&&) = delete;
  // Ends the lease: the vault goes back into the slot, closing any vault found there (none can
  // be, as the commands that install one refuse while a sync runs), and the flag is cleared.
  // With "vault" marked failed the leased vault is closed instead.
  ~VaultLease();

  vault::Vault& vault() { return *vault_; }

 private:
  friend Result<VaultLease> begin_reconcile(AppState& state);
  VaultLease(AppState& state, vault::Vault vault) : state_(&state), vault_(std::move(vault)) {}

  AppState* state_;
  std::optional<vault::Vault> vault_;
};

// The vault on lease, or "A sync is already running" (a lease exists), the no-database text
// when no vault is open, or a lock's failure. The flag is set while "vault" is still held, so a
// command that holds "vault" and finds the slot empty always sees why.
Result<VaultLease> begin_reconcile(AppState& state);

}  // namespace tsl::sync
