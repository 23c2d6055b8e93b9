#pragma once
// The application's name and version, as the window, the log and the diagnostics report show them.
// The version is package.json's: CMake reads it from there and hands it over as TSL_APP_VERSION.
#include <string_view>

namespace tsl {

inline constexpr std::string_view kProductName = "Tessaline";
inline constexpr std::string_view kAppVersion = TSL_APP_VERSION;

}  // namespace tsl
