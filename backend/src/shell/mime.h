#pragma once
// The media type an asset is served with, chosen by its file name's extension. Module scripts
// and style sheets are refused by the web view under any other type.
#include <string_view>

namespace tsl::shell {

// The type for the extension (any letter case); "application/octet-stream" for one not known.
std::string_view mime_type(std::string_view path);

}  // namespace tsl::shell
