#pragma once
// What the page may ask of the device: the camera, for reading a pairing code, and the clipboard's
// contents, for pasting an image, and only on the application's own page. Every other request of
// the web view is refused.
#include <string_view>

namespace tsl::shell {

// Whether a media request of the page at `page_url` is granted: video without audio, and the page
// served under the asset scheme on its own host ("tessaline://localhost/…").
bool may_use_camera(std::string_view page_url, bool video, bool audio);

// Whether the page at `page_url` may read the clipboard: only the application's own page.
bool may_read_clipboard(std::string_view page_url);

}  // namespace tsl::shell
