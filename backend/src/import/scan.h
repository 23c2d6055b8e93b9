#pragma once
// The scan: the one pass over a source that every analysis of an import session works from.
// Markdown files are read, decoded and split into front matter and body; other files are kept
// by path and size only; folders are listed; every folder and note draws its import id here.
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/front_matter.h"
#include "import/records.h"
#include "import/source.h"
#include "base/result.h"

namespace tsl::import_ {

// 4 MiB: the largest Markdown file that is read as a note.
inline constexpr std::uint64_t kMaxNoteBytes = 4'194'304;
inline constexpr std::uint64_t kMiB = 1'048'576;

// Hashes texts and their views alike, so that a look-up by a view copies nothing.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

struct ScannedNote {
  std::string path;
  std::string body;  // without the front matter; line ends LF
  std::optional<FrontMatter> front_matter;
  std::optional<FileTime> modified;
  std::optional<FileTime> created;
};

// A file that is not Markdown: never opened by the scan.
struct ScannedFile {
  std::string path;
  std::uint64_t size = 0;
};

struct ScanBatch {
  std::string source_name;
  std::string source_display;
  std::vector<std::string> folders;  // walk order, then the ancestors the walk did not list
  std::vector<ScannedNote> notes;
  std::vector<ScannedFile> files;
  std::vector<ImportIssue> issues;
  TextMap<std::string> ids;  // relative path to import id
  bool looks_like_obsidian = false;
};

// Walks the source once and reads every Markdown file of at most 4 MiB. A walk error or the first
// note that cannot be read ends the scan with its text; an oversize or non-UTF-8 note is an issue.
Result<ScanBatch> scan_source(const ImportSource& source);

// A fresh item id as 32 lower-case hex digits, from the operating system's random source.
std::string new_import_id();

}  // namespace tsl::import_
