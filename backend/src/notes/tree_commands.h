#pragma once
// The command bodies that change the notes tree; each holds the "vault" lock while it runs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/shared/result.h"
#include "lib/state/app_state.h"
#include "vault/model.h"

namespace tsl::notes {

// Automatic checkpoints are on unless `auto_checkpoint_enabled` says false.
Result<std::string> create_note(AppState& state, std::string_view title, std::optional<std::string_view> parent_id,
                                std::optional<bool> auto_checkpoint_enabled);
// `new_parent_id` is compared as the text received with the lower-case ids of the notes.
Result<void> move_note(AppState& state, const vault::ItemId& note, std::optional<std::string_view> new_parent_id,
                       std::int64_t new_sort_order);
Result<void> move_note_as_leaf(AppState& state, const vault::ItemId& note,
                               std::optional<std::string_view> new_parent_id, std::int64_t new_sort_order);
Result<void> delete_note(AppState& state, const vault::ItemId& note);
Result<std::uint64_t> delete_note_subtree(AppState& state, const vault::ItemId& note);
// `history_id` is the deleted note's id; answers it in hex.
Result<std::string> recover_deleted_note(AppState& state, const vault::ItemId& history_id);

}  // namespace tsl::notes
