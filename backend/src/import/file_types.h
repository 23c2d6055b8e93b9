#pragma once
// What a file of an import source is, by the extension of its last path component.
#include <optional>
#include <string>
#include <string_view>

namespace tsl::import_ {

// The text after the last "." of the last "/"-component, ASCII lower-cased; empty when the
// component has no "." or only a leading one.
std::string file_extension_lower(std::string_view path);
// md, mkd, mdown or markdown.
bool is_note_file(std::string_view path);
// The image type of the extension; none for every file that is not an image.
std::optional<std::string_view> image_mime_for_ext(std::string_view path);

}  // namespace tsl::import_
