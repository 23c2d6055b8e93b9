#include "base/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tsl {
namespace {

constexpr mode_t kPrivateMode = 0600;

std::error_code last_error() { return {errno, std::generic_category()}; }

// The umask can take bits away from the mode given to open but never add them; a file that
// existed before keeps its old mode through O_CREAT. Either way the mode is set exactly.
std::error_code write_private(const std::filesystem::path& temp, ByteView bytes) {
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kPrivateMode));
  if (fd.get() < 0) return last_error();
  if (::fchmod(fd.get(), kPrivateMode) != 0) return last_error();
  if (auto error = write_all(fd.get(), bytes)) return error;
  if (::fsync(fd.get()) != 0) return last_error();
  return fd.close();
}

// Makes the rename durable. The new file is in place already, so a folder that cannot be flushed
// changes nothing a caller could act on.
void sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

Result<UniqueFd> create_private_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateMode));
  if (fd.get() < 0) return fail(errno_text(errno));
  if (::fchmod(fd.get(), kPrivateMode) != 0) return fail(errno_text(errno));
  return fd;
}

Result<void> make_file_private(const std::filesystem::path& path) {
  if (::chmod(path.c_str(), kPrivateMode) != 0) return fail(errno_text(errno));
  return {};
}

std::optional<ReplaceFailure> replace_private_file(const std::filesystem::path& path, const std::filesystem::path& temp,
                                                   ByteView bytes) {
  auto failed = [&](ReplaceFailure::Step step, std::error_code error) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return ReplaceFailure{step, error};
  };
  if (auto error = write_private(temp, bytes)) return failed(ReplaceFailure::Step::Write, error);
  if (::rename(temp.c_str(), path.c_str()) != 0) return failed(ReplaceFailure::Step::Rename, last_error());
  sync_folder(path.parent_path());
  return std::nullopt;
}

}  // namespace tsl
