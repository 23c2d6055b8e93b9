#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "backup/daily_backup.h"
#include "base/orders.h"
#include "base/unicode.h"

namespace tsl::backup {

Result<void> prune_backups(const std::filesystem::path& folder, std::string_view stem) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return fail(error.message());
  std::vector<std::string> names;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (is_valid_utf8(name) && is_backup_file_name(name, stem)) names.push_back(std::move(name));
  }
  // A listing cut short could make a newer copy look like one of the oldest.
  if (error) return fail(error.message());
  if (names.size() <= kBackupsKept) return {};
  // The date part has a fixed width, so byte order is date order.
  std::ranges::sort(names, [](const std::string& a, const std::string& b) { return text_order(a, b) < 0; });
  for (std::size_t i = 0; i < names.size() - kBackupsKept; ++i) {
    if (!std::filesystem::remove(folder / names[i], error) && error) return fail(error.message());
  }
  return {};
}

}  // namespace tsl::backup
