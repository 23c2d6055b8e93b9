#pragma once
// Where an import reads its material: a source names itself, lists its entries, reads one file
// and tells whether it looks like an Obsidian vault. The folder the user picked is the one kind.
// Paths inside a source are texts relative to it, components joined by "/".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/secure.h"

namespace tsl::import_ {

// A file time as whole seconds since 1970-01-01T00:00:00Z; fractions play no part in an import.
struct FileTime {
  std::int64_t unix_seconds = 0;

  bool operator==(const FileTime&) const = default;
};

struct WalkEntry {
  std::string path;        // relative, no leading or trailing "/"
  std::uint64_t size = 0;  // 0 for a folder
  std::optional<FileTime> modified;
  std::optional<FileTime> created;  // none where the file system keeps no creation time
  bool is_folder = false;
};

class ImportSource {
 public:
  virtual ~ImportSource() = default;

  virtual std::string source_name() const = 0;
  virtual std::string source_display() const = 0;
  // Every file and folder beneath the source, depth first, in the file system's listing order.
  virtual Result<std::vector<WalkEntry>> walk() const = 0;
  // The file's bytes, at most `limit` + 1 of them: more than `limit` means it is larger than that.
  virtual Result<SecureBytes> read_file(std::string_view path, std::uint64_t limit) const = 0;
  virtual bool looks_like_obsidian() const = 0;
};

// "Refusing to read outside the chosen folder: {}": a path with an empty or ".." component, or
// one that passes through a symbolic link.
std::string refusal_text(std::string_view path);

// A folder of the local file system. Names that begin with "." and symbolic links are never
// listed; reads never follow a link at any component, so nothing outside the folder is read
// even when an entry is swapped for a link after the walk.
class FolderSource final : public ImportSource {
 public:
  explicit FolderSource(std::filesystem::path root) : root_(std::move(root)) {}

  std::string source_name() const override;
  std::string source_display() const override;
  Result<std::vector<WalkEntry>> walk() const override;
  Result<SecureBytes> read_file(std::string_view path, std::uint64_t limit) const override;
  bool looks_like_obsidian() const override;

 private:
  std::filesystem::path root_;
};

}  // namespace tsl::import_
