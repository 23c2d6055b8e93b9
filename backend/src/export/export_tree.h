#pragma once
// The notes of a Markdown export laid out as files and folders: a note without children is
// "{name}.md" in the folder of its level, a note with children a folder "{name}" that holds its
// own "{name}.md" and its children. Written without the "vault" lock.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "export/vault_steps.h"

namespace tsl::export_ {

// The folder at the top of an export that holds the images.
inline constexpr std::string_view kAttachmentsFolder = "attachments";

// For each note, in list order, the position of the parent it is written under, or none for the
// top level. A note whose parent is not in the list is written at the top level, and so is the
// first note in list order of each loop of parents, so that every note is written.
std::vector<std::optional<std::size_t>> export_parents(const std::vector<ExportNote>& notes);

struct ExportTree {
  const std::vector<ExportNote>& notes;  // in list order: siblings' order
  const AttachmentFiles& attachments;    // blob id -> file written
};

// Writes every note under `root`; answers how many files it wrote. A file-system error ends it
// with that error's text (of the earliest file in tree order when several fail at once); the
// files written until then stay. Within a folder, names are given in the order in which an
// import lists the files (folders first, then by name, letter case ignored), so that numbered
// names fall to the same notes when the import is exported again.
Result<std::uint64_t> write_export_tree(const std::filesystem::path& root, const ExportTree& tree);

}  // namespace tsl::export_
