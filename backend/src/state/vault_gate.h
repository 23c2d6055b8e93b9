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

// Runs `body` on the open vault while the "vault" lock is held, and releases it on every path.
// `body` answers a Result; a lock that cannot be taken and an empty slot answer their texts.
template <class Body>
auto with_open_vault(AppState& state, Body&& body) -> std::invoke_result_t<Body, vault::Vault&> {
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  if (!(*slot)->has_value()) return fail(no_database_message(state));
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
