#include "shell/mime.h"

#include <gtest/gtest.h>

namespace tsl::shell {
namespace {

struct Case {
  std::string_view path;
  std::string_view mime;
};

constexpr Case kCases[] = {
    {"/index.html", "text/html"},
    {"/assets/index-1a2B.js", "text/javascript"},
    {"/assets/index-1a2B.css", "text/css"},
    {"/assets/tessaline-Bx.svg", "image/svg+xml"},
    {"/assets/empty-state.webp", "image/webp"},
    {"/assets/icon.png", "image/png"},
    {"/assets/KaTeX_Main-Regular.woff", "font/woff"},
    {"/assets/KaTeX_Main-Regular.woff2", "font/woff2"},
    {"/assets/KaTeX_Main-Regular.ttf", "font/ttf"},
    {"/assets/catalog.json", "application/json"},
    {"/assets/module.wasm", "application/wasm"},
    {"/assets/UPPER.JS", "text/javascript"},
    // Only the last extension of the file name counts, never a dot in a folder name.
    {"/assets/archive.tar.gz", "application/octet-stream"},
    {"/assets.js/noextension", "application/octet-stream"},
    {"/assets/trailingdot.", "application/octet-stream"},
    {"", "application/octet-stream"},
};

TEST(MimeType, FollowsTheFileNamesExtension) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(mime_type(c.path), c.mime);
  }
}

}  // namespace
}  // namespace tsl::shell
