#pragma once
// The application data folder: named on the command line, or the per-user data folder of the
// application.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::config {

// The reverse-domain identifier the per-user data folder is named after.
inline constexpr std::string_view kAppIdentifier = "app.tessaline";

// The folder named by "--data-dir=X" or "--data-dir X" among the arguments after the program's
// own name (arguments[0]); the first such argument decides, also when it gives none (an X that is
// missing, empty or starts with "-").
std::optional<std::filesystem::path> data_dir_from_arguments(std::span<const std::string> arguments);
// The same over this process's own command line.
std::optional<std::filesystem::path> data_dir_override();
// The override, else $XDG_DATA_HOME/<identifier> or ~/.local/share/<identifier>; nothing is created.
Result<std::filesystem::path> resolve_app_data_dir();
// The same folder, created with its missing parents on every call.
Result<std::filesystem::path> app_data_dir();

// Creates the folder and its missing parents, each new one 0700; an existing folder is fine.
Result<void> create_private_folders(const std::filesystem::path& folder);

}  // namespace tsl::config
