#pragma once
// The records that cross the import commands' boundary: what the page sends (options, plan,
// targets) and what it receives (preview, result), and the one warning record of every import
// step. Request records refuse a missing or repeated member with the JSON reader's text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace tsl::json {
class Record;
class Union;
}  // namespace tsl::json

namespace tsl::import_ {

// The import profile chosen at the pick.
enum class ImportFormat { Plain, Obsidian, Joplin };

// "plain", "obsidian", "joplin", exactly; "Unknown import format: {}" otherwise.
Result<ImportFormat> parse_import_format(std::string_view text);
std::string_view import_format_text(ImportFormat format);

struct ImportOptions {
  bool strip_numeric_prefixes = false;
  bool drop_comments = true;
  bool frontmatter_title = true;

  bool operator==(const ImportOptions&) const = default;
};
const json::Record& json_record(const ImportOptions*);

// A destination in the vault's notes tree: the top level, or under an existing note.
struct RootTarget {
  bool operator==(const RootTarget&) const = default;
};
struct NoteTarget {
  std::string id;

  bool operator==(const NoteTarget&) const = default;
};
using ImportTarget = std::variant<RootTarget, NoteTarget>;
const json::Record& json_record(const RootTarget*);
const json::Record& json_record(const NoteTarget*);
const json::Union& json_union(const ImportTarget*);

struct ImportOverride {
  std::uint32_t key = 0;
  ImportTarget target;
};
const json::Record& json_record(const ImportOverride*);

// Every member may be absent; a plan without a destination for some branch is refused by the run.
struct ImportPlan {
  ImportOptions options;
  std::vector<std::uint32_t> excluded;
  std::vector<ImportOverride> overrides;  // of two for one key, the later counts
  std::optional<ImportTarget> default_target;
  std::optional<std::string> create_import_root;
  std::optional<std::string> when_local;
};
const json::Record& json_record(const ImportPlan*);

// The kinds of ImportIssue: the whole list.
namespace issue_kind {
inline constexpr std::string_view kOversizeFile = "oversize_file";
inline constexpr std::string_view kInvalidUtf8 = "invalid_utf8";
inline constexpr std::string_view kHtmlNote = "html_note";
inline constexpr std::string_view kTotalTooLarge = "total_too_large";
inline constexpr std::string_view kOversizeImage = "oversize_image";
inline constexpr std::string_view kUnsupportedAttachment = "unsupported_attachment";
inline constexpr std::string_view kMissingAttachment = "missing_attachment";
inline constexpr std::string_view kAmbiguousLink = "ambiguous_link";
inline constexpr std::string_view kUnresolvedLink = "unresolved_link";
inline constexpr std::string_view kUnknownTaskState = "unknown_task_state";
}  // namespace issue_kind

struct ImportTreeNode {
  std::uint32_t key = 0;
  std::string title;
  std::string source;
  bool has_content = false;
  std::uint64_t image_count = 0;
  std::vector<ImportTreeNode> children;

  bool operator==(const ImportTreeNode&) const = default;
};

struct ImportCounts {
  std::uint64_t notes = 0;
  std::uint64_t images = 0;
  std::uint64_t image_bytes = 0;
  std::uint64_t tags = 0;
  std::uint64_t new_tags = 0;
  std::uint64_t warnings = 0;

  bool operator==(const ImportCounts&) const = default;
};

// One warning or skipped item. `source` is the file it is about, empty for the whole import.
struct ImportIssue {
  std::string kind;
  std::string source;
  std::string detail;

  bool operator==(const ImportIssue&) const = default;
};

struct ImportPreview {
  std::string source_name;
  std::string source_display;
  std::string profile;
  std::vector<ImportTreeNode> roots;
  ImportCounts counts;
  std::vector<ImportIssue> warnings;
  std::optional<std::string> hint;

  bool operator==(const ImportPreview&) const = default;
};

const json::Record& json_record(const ImportTreeNode*);
const json::Record& json_record(const ImportCounts*);
const json::Record& json_record(const ImportIssue*);
const json::Record& json_record(const ImportPreview*);

// The hint a plain pick of a folder that looks like an Obsidian vault carries.
inline constexpr std::string_view kLooksLikeObsidian = "looks_like_obsidian";

struct ImportResult {
  std::vector<std::string> created_ids;
  std::vector<std::string> branch_head_ids;
  std::string report_note_id;
  std::optional<std::string> primary_note_id;
  std::uint64_t notes = 0;
  std::uint64_t images = 0;
  std::uint64_t skipped = 0;
  std::uint64_t warnings = 0;
};
const json::Record& json_record(const ImportResult*);

}  // namespace tsl::import_
