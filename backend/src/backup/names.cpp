/*
 * Derives the backup folder and the file stem from a vault path, and recognises the names built
 * from that stem. Trailing separators are dropped first for both, so folder and stem come from the
 * same last path component. The name test compares bytes and opens no file.
 */
#include "backup/daily_backup.h"

#include "base/unicode.h"

namespace tsl::backup {

namespace {

// "_dddd_dd_dd.vault" after the stem; d is an ASCII digit.
constexpr std::string_view kDatedTail = "_dddd_dd_dd.vault";

// The path without trailing separators, so that "notes/work.vault/" still names work.vault.
std::filesystem::path trimmed(std::filesystem::path path) {
  while (!path.empty() && path.filename().empty() && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

std::filesystem::path backup_folder(const std::filesystem::path& vault_path) {
  std::filesystem::path parent = trimmed(vault_path).parent_path();
  if (parent.empty()) parent = ".";
  return parent / "backups";
}

std::string backup_stem(const std::filesystem::path& vault_path) {
  const std::filesystem::path name = trimmed(vault_path).filename();
  if (name.empty() || name == "." || name == "..") return "vault";
  return lossy_utf8(name.stem().string());
}

bool is_backup_file_name(std::string_view name, std::string_view stem) {
  if (!name.starts_with(stem)) return false;
  const std::string_view tail = name.substr(stem.size());
  // The exact length keeps stems apart: for "work", the name work_old_2024_01_02.vault leaves a
  // tail of 21 bytes, not 17, and is refused.
  if (tail.size() != kDatedTail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const bool fits = kDatedTail[i] == 'd' ? (tail[i] >= '0' && tail[i] <= '9') : tail[i] == kDatedTail[i];
    if (!fits) return false;
  }
  return true;
}

}  // namespace tsl::backup
