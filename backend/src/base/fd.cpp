/*
 * Owns file descriptors and moves whole files through them. The two whole-file functions hold
 * theirs in a UniqueFd, so an early return closes it, and errno is stored in the result before
 * that close can change it. Failed system calls come back as error codes.
 */
#include "base/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tsl {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::error_code UniqueFd::close() {
  // Never retried, also after EINTR: on Linux the descriptor is gone and may already be reused.
  const int fd = std::exchange(fd_, -1);
  // An object that holds -1, as after a move or an earlier close, answers EBADF here.
  if (::close(fd) == 0) return {};
  return {errno, std::generic_category()};
}

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    // A short write moves the start: 10 of 25 bytes written leaves 15 for the next round.
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

std::error_code write_document_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return {errno, std::generic_category()};
  // On failure the file stays behind, emptied of its old content and perhaps partly written.
  if (std::error_code wrote = write_all(file.get(), bytes)) return wrote;
  return file.close();
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::error_code& error) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    error = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::error_code(errno, std::generic_category());
      return std::nullopt;
    }
    // End of file; an empty file gives an empty string, which differs from none.
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace tsl
