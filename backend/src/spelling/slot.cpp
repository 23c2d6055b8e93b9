#include "spelling/slot.h"

#include "lib/state/app_state.h"
#include "spelling/store.h"

namespace tsl::spelling {

Result<LockGuard<SpellingSlot>> lock_loaded(AppState& app) {
  Result<LockGuard<SpellingSlot>> guard = lock_named(app.spelling);
  if (!guard) return guard;
  SpellingSlot& slot = **guard;
  if (!slot.state) {
    Result<SpellingState> loaded = load_spelling(slot.folder);
    if (!loaded) return loaded.failure();
    slot.state = std::move(*loaded);
  }
  return guard;
}

}  // namespace tsl::spelling
