/*
 * Maps a path to a media type by cutting out the file name, lower-casing what follows its last dot
 * and searching a fixed table from the start.
 */
#include "shell/mime.h"

#include <algorithm>
#include <string>

namespace tsl::shell {

namespace {

struct Type {
  std::string_view extension;
  std::string_view mime;
};

constexpr Type kTypes[] = {
    {"css", "text/css"},
    {"gif", "image/gif"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/x-icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"mjs", "text/javascript"},
    {"otf", "font/otf"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
};

}  // namespace

std::string_view mime_type(std::string_view path) {
  // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is the name.
  // Cutting at the slash first keeps a dot in a folder from counting: "v1.2/readme" has no
  // extension.
  const std::string_view name = path.substr(std::min(path.size(), path.rfind('/') + 1));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // A name ending in a dot gives an empty extension, which matches no entry and gets the fallback.
  std::string extension(name.substr(dot + 1));
  std::ranges::transform(extension, extension.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  const auto* found = std::ranges::find(kTypes, extension, &Type::extension);
  return found == std::end(kTypes) ? "application/octet-stream" : found->mime;
}

}  // namespace tsl::shell
