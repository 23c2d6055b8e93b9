#pragma once
// The frame of every vault-bound command body: the "vault" lock for the whole body, and the
// answer the page shows when no vault is open.
#include <type_traits>
#include <utility>

#include "lib/shared/result.h"
#include "lib/state/app_state.h"
#include "vault/files/files.h"
#include "vault/vault.h"

namespace tsl::notes {

// Runs `body` on the open vault while the "vault" lock is held, and releases it on every path.
// `body` answers a Result; a lock that cannot be taken and an empty slot answer their texts.
template <class Body>
auto with_open_vault(AppState& state, Body&& body) -> std::invoke_result_t<Body, vault::Vault&> {
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  if (!(*slot)->has_value()) return fail(vault::no_database_message(state));
  return std::forward<Body>(body)(***slot);
}

}  // namespace tsl::notes
