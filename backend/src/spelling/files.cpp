/*
 * Writes files and keeps a scratch folder, turning system errors into failed results. A plain
 * write truncates its target in place, while a replacement goes through a temporary file beside
 * it.
 */
#include "spelling/files.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/bytes.h"
#include "base/private_file.h"

namespace tsl::spelling {
namespace {

// Call it right after the failing system call, before another one can overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (file.get() < 0) return fail(last_error().message());
  if (const std::error_code error = write_all(file.get(), bytes_of(bytes))) return fail(error.message());
  // Closing is checked too, since some file systems report a failed write only then.
  if (const std::error_code error = file.close()) return fail(error.message());
  return {};
}

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes) {
  // The settings are saved under the spelling lock, so one temporary name serves every save.
  if (auto failed = replace_private_file(path, path.string() + ".tmp", bytes_of(bytes))) {
    return fail(failed->error.message());
  }
  return {};
}

Result<ScratchFolder> ScratchFolder::create() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return fail(error.message());
  std::string pattern = (base / "tessaline-spelling-XXXXXX").string();
  // mkdtemp replaces the X characters inside pattern itself, so the path is built from pattern
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return fail(last_error().message());
  return ScratchFolder(std::filesystem::path(pattern));
}

ScratchFolder::~ScratchFolder() {
  // A moved-from folder has an empty path and leaves the removal to its new owner.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tsl::spelling
