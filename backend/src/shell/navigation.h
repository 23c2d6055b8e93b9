#pragma once
// The guards that keep the main web view on the application's own pages and refuse every new
// window. Each decision depends on the URL alone.
#include <string>
#include <string_view>

namespace tsl::shell {

// The scheme the embedded assets and the page are served under: "tessaline://localhost/index.html".
inline constexpr std::string_view kAssetScheme = "tessaline";
// The host under which http and https URLs reach the same assets.
inline constexpr std::string_view kAssetHost = "tessaline.localhost";

// The asset scheme and "about" are allowed, and http or https on exactly the asset host (any
// port, path or query). Builds with TSL_DEV_SERVER also allow the development server's origin.
bool is_allowed_navigation(std::string_view url);

// The URL's origin as the URL Standard serialises it: scheme "://" host, with ":" and the port
// when it is not the scheme's default; "null" for an opaque origin or a text that is no URL.
std::string origin_text(std::string_view url);

// Whether the web view may go on to the URL; a refusal is logged with the URL's origin.
bool navigation_guard(std::string_view url);

// Logs the refusal of a new window for the URL; no window is ever opened.
void refuse_new_window(std::string_view url);

}  // namespace tsl::shell
