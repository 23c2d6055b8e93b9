/*
 * Keeps one folder per flow under a mutex; a later choice replaces the earlier one, and lookups
 * return a copy.
 */
#include "shell/folder_memory.h"

namespace tsl::shell {

std::filesystem::path FolderMemory::start_for(std::string_view flow) const {
  std::lock_guard lock(mutex_);
  const auto found = last_.find(flow);
  return found == last_.end() ? home_ : found->second;
}

void FolderMemory::remember(std::string_view flow, const std::filesystem::path& chosen) {
  std::lock_guard lock(mutex_);
  last_.insert_or_assign(std::string(flow), chosen);
}

}  // namespace tsl::shell
