#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "vault/files/files.h"

namespace tsl::vault {

namespace {

constexpr std::size_t kShredChunk = 65536;

Failure errno_failure(int error) { return fail(std::error_code(error, std::generic_category()).message()); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

Result<void> overwrite_with_zeros(int fd, std::uint64_t length) {
  static const std::array<std::uint8_t, kShredChunk> zeros{};
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno_failure(errno);
  std::uint64_t left = length;
  while (left > 0) {
    std::size_t chunk = left < kShredChunk ? static_cast<std::size_t>(left) : kShredChunk;
    ssize_t wrote = ::write(fd, zeros.data(), chunk);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno_failure(errno);
    }
    left -= static_cast<std::uint64_t>(wrote);
  }
  if (::fsync(fd) != 0) return errno_failure(errno);
  return {};
}

// Only a regular file is overwritten: a link would aim the zeros at its target, a device or pipe
// is not a file that holds the vault.
Result<bool> shred_one(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    return errno_failure(errno);
  }
  if (!S_ISREG(st.st_mode)) return fail("Not a regular file, so it was not removed");
  {
    Fd fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return errno_failure(errno);
    if (auto zeroed = overwrite_with_zeros(fd.get(), static_cast<std::uint64_t>(st.st_size)); !zeroed) {
      return zeroed.failure();
    }
  }
  if (::unlink(path.c_str()) != 0) return errno_failure(errno);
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

}  // namespace tsl::vault
