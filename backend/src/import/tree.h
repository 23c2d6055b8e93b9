#pragma once
// The scanned tree: the batch's folders and notes as nested nodes, each level sorted (folders
// first), a folder carrying its folder note's content, every node with its title, source text,
// import id and dates. Rebuilt from the same batch for every preview and for the commit; only
// the titles depend on the options, so a node's key names the same node every time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/records.h"
#include "import/scan.h"

namespace tsl::import_ {

struct ScanNode {
  std::optional<std::size_t> note;  // index into the batch's notes: its own, or its folder note
  std::string title;
  std::string source;  // the note's path; a folder without folder note: its path and "/"
  std::string id;      // 32 lower-case hex digits
  std::vector<std::uint32_t> children;
  std::string created;
  std::string updated;
  std::optional<std::string> folder;   // the folder's path, for folder nodes
  std::optional<std::uint32_t> parent;  // none at the top level
  std::uint32_t key = 0;                // the node's position in the list
};

// The nodes in pre-order: a folder's node is followed by its whole subtree.
std::vector<ScanNode> walk_source_tree(const ScanBatch& batch, const ImportOptions& options);

// The node title: the front matter's "title" when the options take it, the numeric prefix
// stripped when they ask for that, trimmed; `name` itself when nothing would be left.
std::string front_matter_title(const ImportOptions& options, std::string_view name, const ScannedNote* note);

}  // namespace tsl::import_
