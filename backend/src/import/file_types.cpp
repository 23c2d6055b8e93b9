/*
 * Sorts paths into notes and images by extension alone, without opening anything; both tests
 * compare what file_extension_lower returns with a fixed table.
 */
#include "import/file_types.h"

#include <algorithm>
#include <array>

namespace tsl::import_ {
namespace {

struct ImageType {
  std::string_view extension;
  std::string_view mime;
};

// Extensions here and in kNoteExtensions must be lower case and without the dot, or the comparison
// cannot match.
constexpr std::array kImageTypes = {
    ImageType{"png", "image/png"},  ImageType{"jpg", "image/jpeg"},    ImageType{"jpeg", "image/jpeg"},
    ImageType{"gif", "image/gif"},  ImageType{"svg", "image/svg+xml"}, ImageType{"bmp", "image/bmp"},
    ImageType{"webp", "image/webp"}, ImageType{"avif", "image/avif"},
};

constexpr std::array<std::string_view, 4> kNoteExtensions = {"md", "mkd", "mdown", "markdown"};

}  // namespace

std::string file_extension_lower(std::string_view path) {
  // Cutting the folders off first keeps their dots out: "v1.2/README" gives an empty text,
  // "v1.2/Photo.JPG" gives "jpg".
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

bool is_note_file(std::string_view path) {
  return std::ranges::find(kNoteExtensions, file_extension_lower(path)) != kNoteExtensions.end();
}

std::optional<std::string_view> image_mime_for_ext(std::string_view path) {
  const std::string extension = file_extension_lower(path);
  for (const ImageType& type : kImageTypes) {
    if (type.extension == extension) return type.mime;
  }
  return std::nullopt;
}

}  // namespace tsl::import_
