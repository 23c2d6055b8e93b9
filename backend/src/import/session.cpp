// The import commands over the "import-session" and "import-progress" slots.
#include <utility>

#include "base/failure_markers.h"
#include "import/analysis.h"
#include "import/session.h"
#include "import/run.h"
#include "import/vault_steps.h"

namespace tsl::import_ {
namespace {

// Only import fills the slot, always with an ImportSession.
ImportSession* session_in(const std::unique_ptr<ImportSessionSlot>& slot) {
  // The cast checks nothing at run time and rests on that rule. An empty slot gives null, which
  // preview and commit test for before they use the session.
  return static_cast<ImportSession*>(slot.get());
}

void set_idle(AppState& state) { set_import_progress(state, ImportProgress{}); }

Result<ImportPreview> preview_of(AppState& state, const ScanBatch& batch, ImportFormat format,
                                 const ImportOptions& options) {
  const ImportAnalysis analysis = analyse_import(batch, format, options);
  auto tags = existing_tags_for_import(state);
  if (!tags) return tags.failure();
  return build_import_preview(batch, format, analysis, *tags);
}

}  // namespace

Result<ImportPreview> open_import_session(AppState& state, std::unique_ptr<ImportSource> source, ImportFormat format) {
  auto batch = scan_source(*source);
  if (!batch) return batch.failure();
  auto preview = preview_of(state, *batch, format, ImportOptions{});
  if (!preview) return preview.failure();
  // Locked only now, so that the slow scan and analysis do not hold up the other commands on this
  // slot.
  auto slot = lock_named(state.import_session);
  if (!slot) return slot.failure();
  **slot = std::make_unique<ImportSession>(std::move(*batch), std::move(source), format);
  // Done while the session lock is still held: a commit holds the same lock for its whole run, so
  // its progress cannot be reset from here.
  set_idle(state);
  return preview;
}

Result<ImportPreview> import_pick_source(AppState& state, std::string_view format, const FolderPicker& pick_folder) {
  auto profile = parse_import_format(format);
  if (!profile) return profile.failure();
  auto chosen = pick_folder();
  if (!chosen) return chosen.failure();
  // A dialog closed without a choice comes back as a failure that carries the marker, and the
  // session slot is not touched.
  if (!*chosen) return fail(std::string(kCancelledMarker));
  return open_import_session(state, std::make_unique<FolderSource>(std::move(**chosen)), *profile);
}

Result<ImportPreview> import_preview(AppState& state, const ImportOptions& options) {
  auto slot = lock_named(state.import_session);
  if (!slot) return slot.failure();
  // The pointer leads into the slot, so the lock has to stay held until the analysis is done.
  const ImportSession* session = session_in(**slot);
  if (session == nullptr) return fail(std::string(kNoImportInProgress));
  return preview_of(state, session->batch, session->format, options);
}

Result<ImportResult> import_commit(AppState& state, const ImportPlan& plan) {
  auto slot = lock_named(state.import_session);
  if (!slot) return slot.failure();
  const ImportSession* session = session_in(**slot);
  if (session == nullptr) return fail(std::string(kNoImportInProgress));
  set_import_progress(state, ImportProgress{"notes", 0, 0});
  // The run reads the batch and the source through `session`. Because the session lock is held
  // throughout, a cancel or a new pick cannot destroy them in the middle of it.
  auto result = run_import_into_vault(
      state, [&](vault::Vault& vault, const ImportProgressSink& progress) {
        return run_import(vault, *session->source, session->batch, session->format, plan, progress);
      });
  // Before the result is looked at, so a failed run goes back to idle too.
  set_idle(state);
  if (result) (*slot)->reset();
  return result;
}

// Succeeds without a session as well: resetting an empty slot does nothing.
Result<void> import_cancel(AppState& state) {
  auto slot = lock_named(state.import_session);
  if (!slot) return slot.failure();
  (*slot)->reset();
  set_idle(state);
  return {};
}

// Takes the progress lock alone, so it can answer while a commit holds the session lock. The
// caller gets a copy.
Result<ImportProgress> import_progress(AppState& state) {
  auto slot = lock_named(state.import_progress);
  if (!slot) return slot.failure();
  return **slot;
}

}  // namespace tsl::import_
