/*
 * Turns a scanned batch into an analysis, then condenses that into the preview. The order in
 * analyse_import matters: the tree walk yields the nodes, the link index is built from them, and
 * the note transformation needs both. Nodes and notes run in parallel, a node's key being its
 * index in either vector. The preview step reads the finished analysis and changes nothing in it.
 */
#include "import/analysis.h"

#include <fmt/format.h>

#include "import/file_types.h"
#include "import/link_index.h"
#include "base/unicode.h"

namespace tsl::import_ {
namespace {

// `key` must be a valid index into both vectors, and child links must form no loop, since the
// recursion ends only at nodes without children.
ImportTreeNode tree_node(const ImportAnalysis& analysis, std::uint32_t key) {
  const ScanNode& node = analysis.nodes[key];
  const TransformedNote& note = analysis.notes[key];
  ImportTreeNode tree{key, node.title, node.source, !is_blank(note.text), note.attachments.size(), {}};
  tree.children.reserve(node.children.size());
  for (std::uint32_t child : node.children) tree.children.push_back(tree_node(analysis, child));
  return tree;
}

}  // namespace

ImportAnalysis analyse_import(const ScanBatch& batch, ImportFormat format, const ImportOptions& options) {
  ImportAnalysis analysis;
  analysis.nodes = walk_source_tree(batch, options);
  const LinkIndex index = build_link_index(batch, analysis.nodes);
  const TransformContext context{batch, analysis.nodes, index, options, format};
  analysis.notes = transform_source_note(analysis.nodes, context);
  // An assignment, so it must precede the appends below, which add to the scan's own issues.
  analysis.warnings = batch.issues;
  if (format == ImportFormat::Joplin) {
    for (const ScannedFile& file : batch.files) {
      const std::string extension = file_extension_lower(file.path);
      if (extension == "html" || extension == "htm") {
        analysis.warnings.push_back(
            ImportIssue{std::string(issue_kind::kHtmlNote), file.path, "HTML note (web clipper) \u2014 not imported"});
      }
    }
  }
  for (const TransformedNote& note : analysis.notes) {
    analysis.warnings.insert(analysis.warnings.end(), note.issues.begin(), note.issues.end());
    analysis.tags.insert(note.tags.begin(), note.tags.end());
    // Summed per note: an image attached to two notes counts twice, in number and in bytes.
    analysis.image_count += note.attachments.size();
    for (const NoteAttachment& attachment : note.attachments) analysis.image_bytes += attachment.bytes;
  }
  // A total exactly at the limit passes; a larger one only adds a warning, and the analysis is
  // still returned in full.
  if (analysis.image_bytes > kMaxImportImageBytes) {
    analysis.warnings.push_back(ImportIssue{
        std::string(issue_kind::kTotalTooLarge), "",
        fmt::format("{} MiB of images; the limit for one import is {} MiB", analysis.image_bytes / kMiB,
                    kMaxImportImageBytes / kMiB)});
  }
  return analysis;
}

ImportPreview build_import_preview(const ScanBatch& batch, ImportFormat format, const ImportAnalysis& analysis,
                                   const std::unordered_set<std::string>& existing_tags) {
  ImportPreview preview;
  preview.source_name = batch.source_name;
  preview.source_display = batch.source_display;
  preview.profile = std::string(import_format_text(format));
  for (const ScanNode& node : analysis.nodes) {
    // Children arrive through the recursion, so adding them here too would show them twice.
    if (!node.parent) preview.roots.push_back(tree_node(analysis, node.key));
  }
  std::uint64_t new_tags = 0;
  for (const std::string& tag : analysis.tags) {
    // Compared byte for byte: with "a", "b" and "c" found and "b" existing, two of three are new.
    if (!existing_tags.contains(tag)) ++new_tags;
  }
  preview.counts = ImportCounts{analysis.nodes.size(), analysis.image_count, analysis.image_bytes,
                                analysis.tags.size(), new_tags, analysis.warnings.size()};
  preview.warnings = analysis.warnings;
  if (format == ImportFormat::Plain && batch.looks_like_obsidian) preview.hint = std::string(kLooksLikeObsidian);
  return preview;
}

}  // namespace tsl::import_
