#pragma once
// Where each flow's folder chooser opens: the folder last chosen in that flow while the program
// runs, else the home folder. Without a folder GTK's chooser shows its "Recent" view, which takes
// no typed path.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace tsl::shell {

class FolderMemory {
 public:
  explicit FolderMemory(std::filesystem::path home) : home_(std::move(home)) {}

  std::filesystem::path start_for(std::string_view flow) const;
  void remember(std::string_view flow, const std::filesystem::path& chosen);

 private:
  std::filesystem::path home_;
  mutable std::mutex mutex_;  // the commands that pick run on the backend's threads
  std::map<std::string, std::filesystem::path, std::less<>> last_;
};

}  // namespace tsl::shell
