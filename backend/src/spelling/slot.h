#pragma once
// The common start of every spelling command: the "spelling" lock, and the state loaded into
// the slot when it holds none yet.
#include "base/result.h"
#include "spelling/spelling_state.h"
#include "state/named_lock.h"

namespace tsl {
struct AppState;
}

namespace tsl::spelling {

// The held lock over a slot whose state is loaded. A failed load leaves the slot empty, so the
// next command tries again.
Result<LockGuard<SpellingSlot>> lock_loaded(AppState& app);

}  // namespace tsl::spelling
