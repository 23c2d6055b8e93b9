#pragma once
// The steps of an import that read or write the open vault. Each takes the "vault" lock for its
// own call, answers the no-vault text when nothing usable is open, and releases the lock when it
// returns; everything else of an import happens outside.
#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.h"
#include "state/app_state.h"
#include "state/vault_gate.h"
#include "vault/vault.h"

namespace tsl::import_ {

// The names of the open vault's tags, for the tag counts of an import's preview.
Result<std::unordered_set<std::string>> existing_tags_for_import(AppState& state);

// Receives each new progress value of a running import.
using ImportProgressSink = std::function<void(const ImportProgress&)>;

// Replaces the progress the page polls. A lock marked failed drops the value: progress is never
// worth failing an import for.
void set_import_progress(AppState& state, ImportProgress progress);

// Runs the import's own work on the open vault and answers what it answers. `run` gets the vault
// and a sink that stores each progress value in the "import-progress" slot. The "vault" lock is
// held until `run` returns, so every other vault command waits for the import to end, while the
// page can still poll the progress ("vault" before "import-progress" in the lock order).
template <class Run>
  requires std::invocable<Run&, vault::Vault&, const ImportProgressSink&>
auto run_import_into_vault(AppState& state, Run&& run)
    -> std::invoke_result_t<Run&, vault::Vault&, const ImportProgressSink&> {
  const ImportProgressSink report = [&state](const ImportProgress& progress) { set_import_progress(state, progress); };
  return with_open_vault(state, [&](vault::Vault& vault) { return run(vault, report); });
}

}  // namespace tsl::import_
