/*
 * Takes the lock before looking at the slot, so two commands cannot both load the state, and
 * returns the guard still held for the caller's whole command.
 */
#include "spelling/slot.h"

#include "spelling/store.h"
#include "state/app_state.h"

namespace tsl::spelling {

Result<LockGuard<SpellingSlot>> lock_loaded(AppState& app) {
  Result<LockGuard<SpellingSlot>> guard = lock_named(app.spelling);
  if (!guard) return guard;
  SpellingSlot& slot = **guard;
  if (!slot.state) {
    Result<SpellingState> loaded = load_spelling(slot.folder);
    if (!loaded) return loaded.failure();
    slot.state = std::make_unique<SpellingState>(std::move(*loaded));
  }
  return guard;
}

}  // namespace tsl::spelling
