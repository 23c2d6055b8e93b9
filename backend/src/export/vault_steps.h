#pragma once
// The steps of Markdown export that read the open vault: the notes, and the images they link.
// Each takes the "vault" lock for its own call, answers the no-vault text when nothing usable is
// open, and releases the lock when it returns; the files are written outside it.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::export_ {

// One note as the export receives it; sort position, colours, tags and the switch stay behind.
struct ExportNote {
  std::string id;  // 32 lower-case hex digits
  std::string title;
  std::string content;  // the empty text for a note without a body
  std::string created;
  std::string updated;
  std::optional<std::string> parent;

  bool operator==(const ExportNote&) const = default;
};

// Every note in note_order, so parents need not come before their children. The first body that
// cannot be read as text ends the whole collection.
Result<std::vector<ExportNote>> collect_export_notes(AppState& state);

// From a blob id as the links write it to the name of the file written for it.
using AttachmentFiles = std::map<std::string, std::string>;

// "blob-{id}.{extension}", the extension chosen by the exact, case-sensitive mime type.
std::string attachment_file_name(std::string_view blob_id, std::string_view mime);

// Writes each linked blob into `folder` (which the caller has made) and records its file in
// `files`. Texts that are no id and blobs without metadata or bytes are skipped: the export links
// them as missing. The first store or file error ends the work; files written before it stay.
Result<void> write_export_attachments(AppState& state, const std::unordered_set<std::string>& blob_ids,
                                      const std::filesystem::path& folder, AttachmentFiles& files);

}  // namespace tsl::export_
