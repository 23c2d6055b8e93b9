#include "shell/file_scope.h"

namespace tsl::shell {

namespace {

// "a/./b" and "a//b" name the same file as "a/b"; nothing on disk is looked at.
std::filesystem::path key(const std::filesystem::path& path) { return path.lexically_normal(); }

}  // namespace

void FileScope::remember_chosen(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  chosen_.insert(key(path));
}

Result<void> FileScope::allow(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (!chosen_.contains(key(path))) return fail(std::string(dispatch::kNotChosenInDialog));
  scope_.insert(key(path));
  return {};
}

bool FileScope::allowed(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  return scope_.contains(key(path));
}

}  // namespace tsl::shell
