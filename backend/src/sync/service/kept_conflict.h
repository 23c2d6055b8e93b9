#pragma once
// A conflict the page finds after a sync run: text typed here and not yet stored, and the version
// the run wrote, changed the same lines. The typed text stays the note; the run's version is kept
// as a run keeps the losing version when both devices had stored theirs: a conflict snapshot
// labelled with the device it came from. The next run with that device takes the snapshot there,
// and both count it as a conflict, as both count one that a run finds.
#include <string_view>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::sync {

// `title` and `content` are the text typed here, which the page stores next. "Note not found"
// when the note is gone; kNoSyncVersionMessage when no run wrote the note since the vault opened.
Result<void> sync_keep_conflict(AppState& state, std::string_view note_id, std::string_view title,
                                std::string_view content);

inline constexpr std::string_view kNoSyncVersionMessage = "No paired device's version of this note came in";

}  // namespace tsl::sync
