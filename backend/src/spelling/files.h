#pragma once
// Whole-file reads and writes with the file system's own error texts.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/fd.h"  // read_whole_file
#include "base/result.h"

namespace tsl::spelling {

// Creates or truncates the file and writes it whole.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes);
// Writes a temporary sibling and renames it over the file, so a crash leaves the old or the new
// content, never a half-written one.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

// A private folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  static Result<ScratchFolder> create();
  ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace tsl::spelling
