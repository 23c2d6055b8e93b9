#pragma once
// How one exported note links to another. A link names the file the export actually wrote, with
// the title as its shown text where the two differ, so that the export's own import and other
// Markdown tools find the same note again: a wiki link by the bare name when no other exported
// file has that name, by the path from the export's folder when one has, and a relative Markdown
// link when the name holds a character that would end or split a wiki link.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tsl::export_ {

struct ExportLinkTarget {
  std::string title;      // the note's current title
  std::string file_path;  // from the export's folder, components joined by "/", ".md" included
  bool name_unique = true;  // no other exported file has this name, letter case ignored
};

// By note id (32 lower-case hex digits).
using ExportLinkTargets = std::unordered_map<std::string, ExportLinkTarget>;

struct ExportedFile {
  std::string id;
  std::string title;
  std::string file_path;
};

// The targets of every exported file, each told whether its name is unique in the export.
ExportLinkTargets export_link_targets(const std::vector<ExportedFile>& files);

// The link to `target` from a note whose file lies `folders_up` folders below the export's folder.
std::string export_note_link(const ExportLinkTarget& target, std::size_t folders_up);

// A title as the shown text of a link, in the form the import gives a shown title: "[" and "]" as
// "(" and ")", "|" as "/", a backtick (which would open code) as "'", each run of line breaks as
// one space, trimmed.
std::string export_link_text(std::string_view title);

}  // namespace tsl::export_
