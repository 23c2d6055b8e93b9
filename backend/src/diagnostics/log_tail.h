#pragma once
// The last lines of a log folder, for the diagnostics report.
#include <cstddef>
#include <filesystem>
#include <string>

namespace tsl::diagnostics {

// The last `count` lines of the folder's log files, oldest file first, joined with "\n" and with
// nothing after the last one. Files that cannot be read or are not UTF-8 are passed over.
std::string last_log_lines(const std::filesystem::path& folder, std::size_t count);

}  // namespace tsl::diagnostics
