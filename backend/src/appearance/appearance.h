#pragma once
// The look of the application saved to a file and loaded again. The page writes and reads the
// file's text; the backend only carries it between the page and the file the user picks, and
// looks at nothing in it but its size.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_dialog.h"
#include "base/result.h"

namespace tsl::appearance {

// 1024 KiB, the largest file an import reads; a file of exactly this size is read.
inline constexpr std::uint64_t kMaxImportBytes = 1'048'576;

// Writes `content` unchanged into the file the user picks, replacing what it held;
// "CANCELLED" when the dialog is closed.
Result<void> export_appearance_settings(const SaveFilePicker& pick, std::string_view content);
// The UTF-8 text of the file the user picks; "CANCELLED" when the dialog is closed.
Result<std::string> import_appearance_settings(const OpenFilePicker& pick);

}  // namespace tsl::appearance
