#pragma once
// Markdown export: the whole notes tree of the open vault written into an empty folder that the
// user picks, as Markdown files with front matter and an "attachments" folder for the images
// the notes link to. The "vault" lock is held only to read the notes and to write the images.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "json/record.h"
#include "base/file_dialog.h"
#include "base/result.h"
#include "state/app_state.h"

namespace tsl::export_ {

inline constexpr std::string_view kFolderNotEmpty = "The chosen folder is not empty — pick or create an empty one.";

struct ExportSummary {
  std::string root;  // the folder written, ill-formed UTF-8 replaced by U+FFFD
  std::uint64_t notes = 0;
  std::uint64_t attachments = 0;

  bool operator==(const ExportSummary&) const = default;
};
const json::Record& json_record(const ExportSummary*);

// Exports into `folder`, which must exist and be empty. Files written before a failure stay.
Result<ExportSummary> export_vault_markdown(AppState& state, const std::filesystem::path& folder);

// Asks for the folder first; kCancelledMarker when the dialog is closed without a choice.
Result<ExportSummary> export_markdown(AppState& state, const FolderPicker& pick_folder);

}  // namespace tsl::export_
