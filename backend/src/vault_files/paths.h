#pragma once
// Paths of vault files: how two of them are compared and how one is shown to the page.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::vault_files {

// Equal as paths, component by component: repeated and trailing separators and "." inside the
// path make no difference, letter case does; nothing is looked up on the disk.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// Both name one existing file (device and inode, links followed): the check before anything is
// deleted, overwritten or copied onto a path, whatever its spelling.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);
// The path as text for the page; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// A vault name as a file stem; "vault-{ms}" when nothing usable is left.
std::string vault_file_stem(std::string_view name);
// Whole milliseconds since the Unix epoch; 0 before it.
std::uint64_t unix_millis();

// A path the page sent, refused before any file call when it holds a NUL or is relative (it would
// then name a file in whatever folder the process runs in).
Result<std::filesystem::path> path_argument(std::string_view text);
// Removes the "-journal" and "-wal" a former file at the path may have left: SQLite would play
// them into a new file put there.
void remove_leftover_journals(const std::filesystem::path& path);

// Whether the path's metadata can be read (links followed).
bool path_exists(const std::filesystem::path& path);

}  // namespace tsl::vault_files
