/*
 * Finds the application's data folder and, when asked, creates it. A folder named on the command
 * line wins; otherwise the environment, then the user database, supply a base folder to which the
 * application identifier is added. Finding and creating are separate steps, so a caller can learn
 * the path without making it. Nothing is cached: each call reads its sources again.
 */
#include "config/data_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/fd.h"

namespace tsl::config {

namespace {

constexpr std::string_view kFlag = "--data-dir";
constexpr std::string_view kFlagWithValue = "--data-dir=";

// The arguments as the kernel keeps them: each one ended by a NUL byte. An unreadable command line
// counts as one without arguments.
std::vector<std::string> own_arguments() {
  std::vector<std::string> arguments;
  std::string bytes;
  {
    UniqueFd fd(::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return arguments;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      // A read interrupted by a signal is repeated; end of file or another error ends the loop
      // with the bytes read so far.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    // A last argument without its NUL runs to the end of the bytes. Two NULs in a row yield an
    // empty argument, so later positions do not shift.
    if (end == std::string::npos) end = bytes.size();
    arguments.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  return arguments;
}

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
Result<std::filesystem::path> user_data_folder() {
  const char* xdg = ::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = ::getenv("HOME");
  std::string home_dir = home != nullptr ? home : "";
  // An unset and an empty HOME are treated alike.
  if (home_dir.empty()) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
      // pw_dir points into the local buffer, so the text is copied out before that buffer is
      // released.
      home_dir = found->pw_dir;
    }
  }
  if (home_dir.empty()) return fail("no home folder to keep the application data in");
  return std::filesystem::path(home_dir) / ".local" / "share";
}

}  // namespace

std::optional<std::filesystem::path> data_dir_from_arguments(std::span<const std::string> arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument.starts_with(kFlagWithValue)) return std::filesystem::path(argument.substr(kFlagWithValue.size()));
    if (argument != kFlag) continue;
    if (i + 1 < arguments.size() && !arguments[i + 1].empty() && !arguments[i + 1].starts_with('-')) {
      return std::filesystem::path(arguments[i + 1]);
    }
    // The search ends here, so a usable flag further along is not considered.
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> data_dir_override() { return data_dir_from_arguments(own_arguments()); }

Result<std::filesystem::path> resolve_app_data_dir() {
  if (auto named = data_dir_override()) return std::move(*named);
  auto base = user_data_folder();
  if (!base) return base.failure();
  // Only the per-user base gets the identifier; a folder from the command line is used as given.
  return *base / kAppIdentifier;
}

Result<std::filesystem::path> app_data_dir() {
  auto folder = resolve_app_data_dir();
  if (!folder) return folder;
  if (auto made = create_private_folders(*folder); !made) return made.failure();
  return folder;
}

Result<void> create_private_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  // Kept now because later calls may overwrite errno, and the message must name the failure of
  // mkdir.
  int error = errno;
  // Missing parents first, then this one again.
  if (error == ENOENT && folder.has_relative_path() && folder.parent_path() != folder) {
    if (auto parents = create_private_folders(folder.parent_path()); !parents) return parents;
    if (::mkdir(folder.c_str(), 0700) == 0) return {};
    error = errno;
  }
  // Reached for a folder that already exists, including one another process has just made. stat
  // follows symbolic links, so a link to a folder passes, while a plain file gives the mkdir
  // error.
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return fail(errno_text(error));
}

}  // namespace tsl::config
