#pragma once
// The records of Markdown import that the page receives: the preview of a folder with its tree,
// counts and warnings (camelCase members).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tsl::json {
class Record;
}

namespace tsl::import_export {

// The import preview and the records it holds (camelCase members).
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

}  // namespace tsl::import_export
