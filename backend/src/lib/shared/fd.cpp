#include "lib/shared/fd.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tsl {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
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
  if (::close(fd) == 0) return {};
  return {errno, std::generic_category()};
}

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace tsl
