#pragma once
// Where the links of imported notes point: an index of every node and file of the scanned source,
// built once per analysis, and the resolution of a link target against it (by path from the top,
// by path from the note's folder, then by name alone; each spelled exactly first, so that notes
// whose names differ only in letter case each keep their own links, then ignoring case).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/scan.h"
#include "import/tree.h"

namespace tsl::import_ {

// The paths of one kind of target and their last components.
struct PathKeys {
  TextMap<std::size_t> paths;
  TextMap<std::vector<std::size_t>> names;  // the distinct positions, in scan order
};

// Each kind keyed as spelled and lower-cased with full Unicode lower-casing. Two note paths with
// one key: the node met first keeps it; two file paths: the later file takes it.
struct LinkIndex {
  PathKeys nodes;          // folder paths, note paths without extension
  PathKeys files;          // with extension
  PathKeys exact_nodes;
  PathKeys exact_files;
};

LinkIndex build_link_index(const ScanBatch& batch, const std::vector<ScanNode>& nodes);

struct Resolution {
  enum class Result { Found, Ambiguous, Unresolved };
  Result outcome = Result::Unresolved;
  std::size_t index = 0;  // the node's position or the file's index, when found
};

// `folder` is the linking note's folder, "" at the top. A target with folders in it never falls
// back to the note's name alone.
Resolution resolve_note_target(const LinkIndex& index, std::string_view target, std::string_view folder);
// As for notes, but the extension stays, and a target with folders still falls back to its name.
Resolution resolve_file_target(const LinkIndex& index, std::string_view target, std::string_view folder);

// Trimmed, percent-decoded, "\" as "/", one leading "./" and every trailing "/" removed.
std::string normalise_link_target(std::string_view text);
// "%41" as "A"; the text unchanged when the decoded bytes would not be UTF-8.
std::string percent_decode(std::string_view text);
// The target's components applied to the folder's: "." skipped, ".." climbs; none above the top.
std::optional<std::string> join_relative_path(std::string_view folder, std::string_view target);

}  // namespace tsl::import_
