#pragma once
// Import of Markdown folders: the command bodies. A pick scans the chosen folder once into the
// "import-session" slot and answers its preview; previews analyse that scan again under other
// options; a commit runs the plan into the open vault and ends the session when it succeeds.
// Locks are taken in the order "import-session", "vault", "import-progress".
#include <memory>
#include <string_view>

#include "import/records.h"
#include "import/scan.h"
#include "import/source.h"
#include "base/file_dialog.h"
#include "base/result.h"
#include "state/app_state.h"

namespace tsl::import_ {

// The answer of a preview or commit while no import is in progress.
inline constexpr std::string_view kNoImportInProgress = "No import in progress";

struct ImportSession final : ImportSessionSlot {
  ImportSession(ScanBatch batch, std::unique_ptr<ImportSource> source, ImportFormat format)
      : batch(std::move(batch)), source(std::move(source)), format(format) {}

  ScanBatch batch;
  std::unique_ptr<ImportSource> source;  // the commit reads the images through it
  ImportFormat format;
};

// Scans the source, previews it under the default options and stores the session in place of
// any earlier one. A failure stores nothing and leaves an earlier session as it was.
Result<ImportPreview> open_import_session(AppState& state, std::unique_ptr<ImportSource> source, ImportFormat format);

// The format is checked before the dialog opens.
Result<ImportPreview> import_pick_source(AppState& state, std::string_view format, const FolderPicker& pick_folder);
// The session is left as it was.
Result<ImportPreview> import_preview(AppState& state, const ImportOptions& options);
// A failed run keeps the session, so that another plan can be committed without a new pick.
Result<ImportResult> import_commit(AppState& state, const ImportPlan& plan);
Result<void> import_cancel(AppState& state);
Result<ImportProgress> import_progress(AppState& state);

}  // namespace tsl::import_
