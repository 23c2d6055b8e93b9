#include "base/files.h"

namespace tsl {

std::string remove_file_and_describe_error(const std::filesystem::path& path, const std::error_code& error) {
  // The step's own error is what the caller reports; a file that will not go changes nothing.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return error.message();
}

}  // namespace tsl
