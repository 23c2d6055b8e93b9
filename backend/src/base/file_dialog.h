#pragma once
// The native file and folder dialogs as the backend sees them: a filter in, the user's choice
// out. The shell shows them on its GTK thread while the calling command waits.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tsl {

// The answer of a command whose dialog the user closed without a choice.
inline constexpr std::string_view kCancelled = "CANCELLED";

// One named filter: "Appearance" with {"json"}. Extensions are written without the dot.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// The chosen file, none when the dialog was closed without a choice, or the dialog's error text
// (a choice that is not a file path).
using OpenFilePicker = std::function<Result<std::optional<std::filesystem::path>>(const FileFilter&)>;
using SaveFilePicker = std::function<Result<std::optional<std::filesystem::path>>(const FileFilter&,
                                                                                  std::string_view suggested_name)>;
// The chosen folder, with no title, starting folder or filters; otherwise as the pickers above.
using FolderPicker = std::function<Result<std::optional<std::filesystem::path>>()>;

}  // namespace tsl
