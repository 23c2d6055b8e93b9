// The embedded table against the front end's build folder it was made from.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "shell/assets.h"

namespace tsl::shell {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  // Binary mode keeps line endings as they are, so the comparison is byte for byte. A file that
  // cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AssetTable, HoldsEveryFileOfTheBuildDecompressingToItsBytes) {
  const fs::path dist = TSL_DIST_DIR;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Keys are rooted at the build folder and use forward slashes: `assets/app.js` below it
    // becomes `/assets/app.js`.
    const std::string key = "/" + entry.path().lexically_relative(dist).generic_string();
    SCOPED_TRACE(key);
    const Asset* asset = find_asset(embedded_assets(), key);
    ASSERT_NE(asset, nullptr);
    auto bytes = decompress_asset(*asset);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, read_file(entry.path()));
  }
  // The loop shows that each file has an entry; equal counts show that the table holds no entry
  // beyond those files.
  EXPECT_EQ(embedded_assets().size(), files);
  EXPECT_NE(find_asset(embedded_assets(), "/index.html"), nullptr);
}

TEST(AssetTable, FindsNothingButExactPaths) {
  // Near misses of `/index.html`: no leading slash, other case, a trailing slash, one letter
  // short.
  for (const char* path : {"", "/", "index.html", "/INDEX.HTML", "/index.html/", "/assets", "/index.htm"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(find_asset(embedded_assets(), path), nullptr);
  }
}

TEST(AssetTable, ADamagedEntryIsNoAsset) {
  const Asset* page = find_asset(embedded_assets(), "/index.html");
  ASSERT_NE(page, nullptr);
  // One copy has an intact stream but claims one byte too many; the other keeps the right size
  // with half the stream. Both must give the same error.
  const Asset longer{page->path, page->brotli, page->size + 1};
  const Asset cut{page->path, page->brotli.substr(0, page->brotli.size() / 2), page->size};
  for (const Asset& damaged : {longer, cut}) {
    auto bytes = decompress_asset(damaged);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "the embedded asset /index.html is damaged");
  }
}

}  // namespace
}  // namespace tsl::shell
