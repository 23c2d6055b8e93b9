#pragma once
// The application's name and version, as the window, the log and the diagnostics report show them.
#include <string_view>

namespace tsl {

inline constexpr std::string_view kProductName = "Tessaline";
inline constexpr std::string_view kAppVersion = "0.15.1";

}  // namespace tsl
