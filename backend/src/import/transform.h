#pragma once
// One scanned note as a note of this system: comments dropped (obsidian), the front matter as a
// to-do line (joplin) and property lines, task states as status chips (obsidian), links rewritten
// outside code, image blocks after the lines that held them, and the front matter's tags last.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/links.h"
#include "import/records.h"
#include "import/scan.h"
#include "import/tree.h"

namespace tsl::import_ {

struct TransformedNote {
  std::string text;  // with "tsl-blob:{{att:N}}" placeholders for the attachments
  std::vector<NoteAttachment> attachments;
  std::vector<std::string> tags;
  std::vector<ImportIssue> issues;
};

// Never fails: what it cannot convert stays as written, with an issue. No note: empty.
TransformedNote transform_note(const TransformContext& context, std::string_view title, const ScannedNote* note);
// One converted note per node, in node order.
std::vector<TransformedNote> transform_source_note(const std::vector<ScanNode>& nodes, const TransformContext& context);

// The run of three or more backticks, else of three or more tildes, after the leading white space.
std::optional<std::string_view> find_fence_marker(std::string_view line);

}  // namespace tsl::import_
