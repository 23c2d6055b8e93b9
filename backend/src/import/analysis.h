#pragma once
// What the user sees before anything is written: the scan analysed into the tree, the converted
// note of every node, the warnings, the tags and the image totals, and the preview made of it.
// An analysis works on the batch alone: no file is opened.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "import/records.h"
#include "import/scan.h"
#include "import/transform.h"
#include "import/tree.h"

namespace tsl::import_ {

// 512 MiB: the most image bytes one import carries; exactly that is within the limit.
inline constexpr std::uint64_t kMaxImportImageBytes = 536'870'912;

struct ImportAnalysis {
  std::vector<ScanNode> nodes;
  std::vector<TransformedNote> notes;  // entry k belongs to the node with key k
  std::vector<ImportIssue> warnings;   // the scan's, HTML notes, each note's, the size warning
  std::set<std::string> tags;          // by bytes
  std::uint64_t image_count = 0;
  std::uint64_t image_bytes = 0;  // a file carried by several notes counts once per note
};

ImportAnalysis analyse_import(const ScanBatch& batch, ImportFormat format, const ImportOptions& options);

ImportPreview build_import_preview(const ScanBatch& batch, ImportFormat format, const ImportAnalysis& analysis,
                                   const std::unordered_set<std::string>& existing_tags);

}  // namespace tsl::import_
