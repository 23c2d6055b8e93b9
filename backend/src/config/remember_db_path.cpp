#include <optional>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "config/app_config.h"
#include "state/app_state.h"

namespace tsl::config {

namespace {

// The parts that make a path what it is: repeated and trailing separators, and "." anywhere but
// at the start, make no difference; letter case does; nothing is looked up on the disk.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> out;
  for (const auto& part : path) {
    if (part.empty()) continue;
    if (part == "." && !out.empty()) continue;
    out.push_back(part);
  }
  return out;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a) == components(b);
}

}  // namespace

Result<void> remember_db_path(AppState& state, const std::filesystem::path& vault_path) {
  std::optional<std::string> remembered;
  if (!same_path(vault_path, state.default_vault_path)) remembered = lossy_utf8(vault_path.string());
  return update_app_config(state.config_path, [&](AppConfig& config) { config.db_path = remembered; });
}

}  // namespace tsl::config
