#pragma once
// Clean-up of a file left behind by a failed step.
#include <filesystem>
#include <string>
#include <system_error>

namespace tsl {

// Deletes the file (a failed deletion is passed over) and answers the text of the error that made
// the step fail.
std::string remove_file_and_describe_error(const std::filesystem::path& path, const std::error_code& error);

}  // namespace tsl
