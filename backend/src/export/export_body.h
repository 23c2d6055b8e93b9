#pragma once
// The text of a note turned into plain Markdown for the export: tag markers leave the text for
// the front matter, relations become links to the exported files, blob images point into the
// attachments folder,
// value markers keep their bracketed value, statuses of open tasks move into the task box, and
// the double spaces that removed markers leave behind are collapsed. Pure text work.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_links.h"

namespace tsl::export_ {

struct ExportBodyContext {
  const ExportLinkTargets& links;                         // every exported note, by id
  const std::map<std::string, std::string>& attachments;  // blob id -> file in attachments/
  std::size_t folders_up = 0;  // between the note's file and the export's folder
};

struct ExportBody {
  std::string text;
  std::vector<std::string> tags;  // in the order the text first names them, each once
};

// Never fails: text that is no marker stays as it is.
ExportBody export_convert_body(std::string_view text, const ExportBodyContext& context);

// One line: the first "!status[...]" of an open task ("- [ ]" or "* [ ]") goes into its box as
// the status glyph (x, >, -, /) or, for a status without one, is dropped; elsewhere it becomes
// "[value]".
std::string export_status_glyph(std::string_view line);

}  // namespace tsl::export_
