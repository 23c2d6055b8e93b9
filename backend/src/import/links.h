#pragma once
// Links inside one stretch of an imported note's line, outside code: wiki links, embeds, Markdown
// links and images and, for the obsidian profile, inline tags become relation mentions, tag chips
// and image blocks. A link that does not resolve stays as written and becomes an issue.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/link_index.h"
#include "import/records.h"
#include "import/scan.h"
#include "import/tree.h"

namespace tsl::import_ {

// 32 MiB: the largest image an import stores.
inline constexpr std::uint64_t kMaxImageBytes = 33'554'432;

// One file a note embeds; its position in the note's list is the N of its placeholder.
struct NoteAttachment {
  std::string path;
  std::string mime;
  std::uint64_t bytes = 0;

  bool operator==(const NoteAttachment&) const = default;
};

// What one analysis shares with every note it converts; read only.
struct TransformContext {
  const ScanBatch& batch;
  const std::vector<ScanNode>& nodes;
  const LinkIndex& index;
  const ImportOptions& options;
  ImportFormat format;
};

// What converting one note gathers.
struct NoteRewriteState {
  std::string note_path;    // the source of every issue of the note
  std::string note_folder;  // "" at the top of the source
  std::vector<NoteAttachment> attachments;
  std::vector<std::string> tags;  // once each, in order of first appearance
  std::vector<ImportIssue> issues;
  std::vector<std::string> image_blocks;  // taken out of the current line, placed after it
};

// The shown title of a mention: "[" and "]" as "(" and ")", "|" as "/", each run of line breaks
// as one space, trimmed.
std::string mention_title(std::string_view shown);

// "tsl-blob:{{att:N}}": where the run puts the stored image's blob link.
std::string attachment_placeholder(std::size_t n);

// Appends the rewritten stretch to `out`.
void rewrite_links(NoteRewriteState& state, const TransformContext& context, std::string_view segment,
                   std::string& out);

struct MarkdownLink {
  std::string_view text;
  std::string destination;
  std::size_t end = 0;  // the position after ")"
};
// The link whose "[" is at `position`, brackets and parentheses counted nested; none without one.
std::optional<MarkdownLink> parse_markdown_link(std::string_view line, std::size_t position);

// "://" anywhere, or a mailto:, tel: or data: scheme.
bool is_external_target(std::string_view target);

}  // namespace tsl::import_
