#pragma once
// The frame of every vault-bound command body: the "vault" lock for the whole body, and the
// answer the page shows when no vault is open.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "state/app_state.h"
#include "vault/vault.h"

namespace tsl {

// The short answer of the commands that name no way out (sync and pairing among them); the others
// answer `no_database_message`.
inline constexpr std::string_view kNoDatabaseOpen = "No database is open";

// A sync run holds the open vault; it puts it back in a moment.
inline constexpr std::string_view kSyncRunningMessage = "A sync is running \u2014 it will finish in a moment";

// For every command that would put another vault into the slot (switch, create, join,
// re-encrypt, import of vault bytes): while a sync run holds the vault on lease it answers
// kSyncRunningMessage, as the lease's end would close whatever vault was put there meanwhile.
// Call it before any work; install_vault checks it again under the "vault" lock.
Result<void> refuse_while_syncing(AppState& state);

// What a vault-bound command answers when the "vault" slot is empty: a sync holds the vault, the
// vault waits for its passphrase, or none is open.
std::string no_database_message(AppState& state);

using VaultSlot = LockGuard<std::optional<vault::Vault>>;

// The held "vault" lock with a vault in it: the one way every command finds the open vault. A
// lock that cannot be taken answers its text, an empty slot `no_database_message`.
Result<VaultSlot> lock_open_vault(AppState& state);
// The same for a command that answers a fixed text of its own for an empty slot.
Result<VaultSlot> lock_open_vault(AppState& state, std::string_view no_vault);

// Runs `body` on the open vault while the "vault" lock is held, and releases it on every path.
// `body` answers a Result; a lock that cannot be taken and an empty slot answer their texts.
template <class Body>
auto with_open_vault(AppState& state, Body&& body) -> std::invoke_result_t<Body, vault::Vault&> {
  auto slot = lock_open_vault(state);
  if (!slot) return slot.failure();
  return std::forward<Body>(body)(***slot);
}

// `operation(vault, arguments...)` run as a body of with_open_vault.
template <class Operation, class... Arguments>
auto on_open_vault(AppState& state, Operation&& operation, Arguments&&... arguments) {
  return with_open_vault(state, [&](vault::Vault& vault) {
    return std::forward<Operation>(operation)(vault, std::forward<Arguments>(arguments)...);
  });
}

}  // namespace tsl
