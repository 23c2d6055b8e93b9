#pragma once
// Files that hold vault data, keys or settings are this user's alone: every one is created here,
// mode 0600 whatever the process's umask, either new and empty for a database to fill or put in
// place whole through a temporary sibling.
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/bytes.h"
#include "base/fd.h"
#include "base/result.h"

namespace tsl {

// A new file at `path`, open for writing; fails with the system's text when anything is there.
Result<UniqueFd> create_private_file(const std::filesystem::path& path);

// Makes an existing file this user's alone; the system's text on failure.
Result<void> make_file_private(const std::filesystem::path& path);

// Which step of a replacement failed, and how.
struct ReplaceFailure {
  enum class Step { Write, Rename };
  Step step;
  std::error_code error;
};

// Puts `bytes` at `path` in one step: they are written to `temp` (created or truncated, then
// made private), flushed to disk and renamed over `path`, and the folder is flushed. A failed
// step removes `temp` and answers what failed.
std::optional<ReplaceFailure> replace_private_file(const std::filesystem::path& path, const std::filesystem::path& temp,
                                                   ByteView bytes);

}  // namespace tsl
