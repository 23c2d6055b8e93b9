#pragma once
// The page's file-access scope. A file enters it only when one of the shell's dialogs returned
// it in this run, so a page cannot widen its own reach to a path it made up.
#include <filesystem>
#include <mutex>
#include <set>

#include "base/result.h"
#include "dispatch/platform.h"

namespace tsl::shell {

// Used from the GTK thread (dialogs) and the command thread (`allow_fs_path`).
class FileScope {
 public:
  // A path that a dialog answered.
  void remember_chosen(const std::filesystem::path& path);
  // Adds the path when a dialog chose it; else dispatch::kNotChosenInDialog.
  Result<void> allow(const std::filesystem::path& path);
  bool allowed(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> chosen_;
  std::set<std::filesystem::path> scope_;
};

}  // namespace tsl::shell
