/*
 * Turns a walk of the source into one ScanBatch. Each entry goes one of three ways: folders are
 * listed, Markdown files pass through read_note, which decodes and splits them or records an
 * issue, and other files keep only path and size. Afterwards the ancestor folders that the walk
 * did not name are filled in from the accepted notes and the other files. Folders and accepted
 * notes get an id keyed by path; other files and rejected notes get none.
 */
#include "import/scan.h"

#include <unordered_set>
#include <utility>

#include <sodium.h>

#include <fmt/format.h>

#include "import/file_types.h"
#include "base/unicode.h"
#include "base/ids.h"

namespace tsl::import_ {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string without_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a carriage return directly before a line feed is dropped; a lone one stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

ImportIssue oversize_note(const std::string& path, std::uint64_t size) {
  // Whole MiB, rounded down: 6815744 bytes, which is 6.5 MiB, show as 6 MiB.
  return ImportIssue{std::string(issue_kind::kOversizeFile), path, fmt::format("{} MiB", size / kMiB)};
}

// Reads one Markdown file into the batch, or records why it is left out.
Result<void> read_note(const ImportSource& source, const WalkEntry& entry, ScanBatch& batch) {
  if (entry.size > kMaxNoteBytes) {
    batch.issues.push_back(oversize_note(entry.path, entry.size));
    return {};
  }
  auto bytes = source.read_file(entry.path, kMaxNoteBytes);
  if (!bytes) return bytes.failure();
  // A file that grew past the limit since the walk is not read whole either.
  if (bytes->size() > kMaxNoteBytes) {
    batch.issues.push_back(oversize_note(entry.path, bytes->size()));
    return {};
  }
  std::string_view text = bytes->text();
  // Removed before the split, so that the front matter is looked for from the first real
  // character.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (!is_valid_utf8(text)) {
    batch.issues.push_back(ImportIssue{std::string(issue_kind::kInvalidUtf8), entry.path, "not valid UTF-8"});
    return {};
  }
  SplitNote split = split_front_matter(without_crlf(text));
  batch.ids.emplace(entry.path, new_import_id());
  batch.notes.push_back(ScannedNote{entry.path, std::move(split.body), std::move(split.front_matter), entry.modified,
                                    entry.created});
  return {};
}

// Every proper ancestor of `path` that no folder entry named, in the order first met.
void collect_ancestors(std::string_view path, const std::unordered_set<std::string_view>& known,
                       std::unordered_set<std::string>& collected, std::vector<std::string>& order) {
  // Cuts the path at each slash, so a/b/c.md yields a and then a/b: parents come before their
  // children, and the file itself is not included.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    std::string ancestor(path.substr(0, slash));
    if (known.contains(ancestor) || collected.contains(ancestor)) continue;
    collected.insert(ancestor);
    order.push_back(std::move(ancestor));
  }
}

}  // namespace

std::string new_import_id() {
  ItemId id;
  // libsodium's source cannot fail here: it ends the process itself when no randomness exists.
  randombytes_buf(id.bytes.data(), id.bytes.size());
  return item_id_hex(id);
}

Result<ScanBatch> scan_source(const ImportSource& source) {
  auto entries = source.walk();
  if (!entries) return entries.failure();
  ScanBatch batch;
  for (const WalkEntry& entry : *entries) {
    if (entry.is_folder) {
      batch.folders.push_back(entry.path);
      batch.ids.emplace(entry.path, new_import_id());
    } else if (is_note_file(entry.path)) {
      if (auto read = read_note(source, entry, batch); !read) return read.failure();
    } else {
      batch.files.push_back(ScannedFile{entry.path, entry.size});
    }
  }
  // The set holds views into batch.folders, which growing the vector could invalidate; new
  // ancestors therefore gather in a list of their own and are appended once the look-ups are over.
  const std::unordered_set<std::string_view> known(batch.folders.begin(), batch.folders.end());
  std::unordered_set<std::string> collected;
  std::vector<std::string> added;
  for (const ScannedNote& note : batch.notes) collect_ancestors(note.path, known, collected, added);
  for (const ScannedFile& file : batch.files) collect_ancestors(file.path, known, collected, added);
  for (std::string& folder : added) {
    // The id is entered first because the next line moves the path away.
    batch.ids.emplace(folder, new_import_id());
    batch.folders.push_back(std::move(folder));
  }
  batch.source_name = source.source_name();
  batch.source_display = source.source_display();
  batch.looks_like_obsidian = source.looks_like_obsidian();
  return batch;
}

}  // namespace tsl::import_
