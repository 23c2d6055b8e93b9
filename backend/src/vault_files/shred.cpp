#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/fd.h"
#include "vault_files/files.h"

namespace tsl::vault_files {

namespace {

constexpr std::size_t kShredChunk = 65536;

Result<void> overwrite_with_zeros(int fd, std::uint64_t length) {
  static const std::array<std::uint8_t, kShredChunk> zeros{};
  if (::lseek(fd, 0, SEEK_SET) < 0) return fail(errno_text(errno));
  std::uint64_t left = length;
  while (left > 0) {
    std::size_t chunk = left < kShredChunk ? static_cast<std::size_t>(left) : kShredChunk;
    ssize_t wrote = ::write(fd, zeros.data(), chunk);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    left -= static_cast<std::uint64_t>(wrote);
  }
  if (::fsync(fd) != 0) return fail(errno_text(errno));
  return {};
}

// Only a regular file is overwritten: a link would aim the zeros at its target, a device or pipe
// is not a file that holds the vault.
Result<bool> shred_one(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    return fail(errno_text(errno));
  }
  if (!S_ISREG(st.st_mode)) return fail("Not a regular file, so it was not removed");
  {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return fail(errno_text(errno));
    if (auto zeroed = overwrite_with_zeros(fd.get(), static_cast<std::uint64_t>(st.st_size)); !zeroed) {
      return zeroed.failure();
    }
  }
  if (::unlink(path.c_str()) != 0) return fail(errno_text(errno));
  return true;
}

}  // namespace

Result<void> shred_and_remove(const std::filesystem::path& path) {
  auto shredded = shred_one(path);
  if (!shredded) return shredded.failure();
  if (!*shredded) return {};
  // The journal may hold pages of the vault; whatever happens to it does not change the answer.
  static_cast<void>(shred_one(std::filesystem::path(path.native() + "-journal")));
  return {};
}

}  // namespace tsl::vault_files
