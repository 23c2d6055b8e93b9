// Keeping a sync run's version of a note that lost to text typed here.
#include "sync/service/kept_conflict.h"

#include <optional>

#include "state/vault_gate.h"
#include "sync/exchange/apply_note.h"
#include "sync/exchange/note_text.h"
#include "sync/service/app_sync.h"
#include "vault/codecs.h"

namespace tsl::sync {

Result<void> sync_keep_conflict(AppState& state, std::string_view note_id, std::string_view title,
                                std::string_view content) {
  auto note = parse_item_id(note_id);
  if (!note) return note.failure();
  // Filled inside the vault callback and read only after it, when the vault work is done and a
  // snapshot was reported.
  std::optional<PeerId> writer;
  auto made = with_open_vault(state, [&](vault::Vault& vault) -> Result<bool> {
    // Looked up before the note itself, so a note that no run wrote gets kNoSyncVersionMessage
    // even when it is gone too.
    const auto found = vault.sync_writers().find(*note);
    if (found == vault.sync_writers().end()) return fail(std::string(kNoSyncVersionMessage));
    auto meta = vault::load_note_meta(vault, *note);
    if (!meta) return meta.failure();
    if (!*meta) return fail("Note not found");
    auto text = load_note_text(vault, *note);
    if (!text) return text.failure();
    writer = found->second;
    // The stored title and text stand for the run's version, so this must come before the page
    // stores the typed one. A false result still ends in success, with no conflict held.
    return conflict_snapshot(vault, *note, found->second, Version{(*meta)->title, text->view()}, Version{title, content});
  });
  if (!made) return made.failure();
  if (*made) sync_slots(state).activity.hold_conflict(*writer);
  return {};
}

}  // namespace tsl::sync
