/*
 * Runs the export as a chain that stops at the first failure: check the folder, read the notes,
 * write the images, write the tree. The images go before the tree because writing them yields the
 * file names by blob id that the tree is given.
 */
#include "export/export_markdown.h"

#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/failure_markers.h"
#include "blobs/blobs.h"
#include "export/export_tree.h"
#include "json/record.h"
#include "base/unicode.h"
#include "export/vault_steps.h"

namespace tsl::export_ {

// The pointer only selects the overload and is not read; the record is built on the first call and
// shared afterwards.
const json::Record& json_record(const ExportSummary*) {
  static const json::Record record("struct ExportSummary", json::required("root", &ExportSummary::root),
                                   json::required("notes", &ExportSummary::notes),
                                   json::required("attachments", &ExportSummary::attachments));
  return record;
}

namespace {

namespace fs = std::filesystem;

// Any entry at all, also one that cannot be read, makes the folder unusable.
Result<void> require_empty_folder(const fs::path& folder) {
  // With an error code, a missing or unreadable folder is answered as a failure instead of an
  // exception. A default-made iterator marks the end, so one entry is enough to refuse.
  std::error_code listed;
  fs::directory_iterator entries(folder, listed);
  if (listed) return fail(listed.message());
  if (entries != fs::directory_iterator()) return fail(std::string(kFolderNotEmpty));
  return {};
}

// Writes the images the notes link to; answers the files written by blob id.
Result<AttachmentFiles> write_attachments(AppState& state, const fs::path& folder,
                                                 const std::vector<ExportNote>& notes) {
  std::unordered_set<std::string> linked;
  // Merging sets keeps one entry per blob, however many notes link to it.
  for (const auto& note : notes) linked.merge(blobs::extract_blob_refs(note.content));
  AttachmentFiles files;
  // Without linked images no attachments folder is made.
  if (linked.empty()) return files;
  const fs::path attachments = folder / kAttachmentsFolder;
  std::error_code made;
  fs::create_directory(attachments, made);
  if (made) return fail(made.message());
  auto written = write_export_attachments(state, linked, attachments, files);
  if (!written) return written.failure();
  return files;
}

}  // namespace

Result<ExportSummary> export_vault_markdown(AppState& state, const fs::path& folder) {
  if (auto empty = require_empty_folder(folder); !empty) return empty.failure();
  auto notes = collect_export_notes(state);
  if (!notes) return notes.failure();
  auto attachments = write_attachments(state, folder, *notes);
  if (!attachments) return attachments.failure();
  auto written = write_export_tree(folder, ExportTree{*notes, *attachments});
  if (!written) return written.failure();
  // Attachments are counted as files by blob id, so an image used in three notes counts once.
  return ExportSummary{lossy_utf8(folder.native()), *written, attachments->size()};
}

Result<ExportSummary> export_markdown(AppState& state, const FolderPicker& pick_folder) {
  auto picked = pick_folder();
  if (!picked) return picked.failure();
  // The outer result tells whether the dialog failed, the inner one whether a folder was chosen.
  if (!*picked) return fail(std::string(kCancelledMarker));
  return export_vault_markdown(state, **picked);
}

}  // namespace tsl::export_
