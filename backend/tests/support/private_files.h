#pragma once
// The check that files holding vault data, keys or settings are this user's alone: a walk of a
// folder that names every regular file any other user may read or write.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace tsl::testing {

// "path (mode)" for each regular file under `root` whose mode is not 0600, links not followed.
inline std::vector<std::string> files_not_private(const std::filesystem::path& root) {
  std::vector<std::string> open;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const unsigned mode = st.st_mode & 07777;
    if (mode != 0600) open.push_back(fmt::format("{} ({:o})", entry.path().lexically_relative(root).string(), mode));
  }
  return open;
}

}  // namespace tsl::testing
