#pragma once
#include <string_view>

namespace tsl::spelling {

// Valid UTF-8 text without the Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace tsl::spelling
