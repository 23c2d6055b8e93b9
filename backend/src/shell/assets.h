#pragma once
// The front end's build, embedded in the program: every file of it under its path, Brotli
// compressed, and decompressed only when the page asks for it.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::shell {

struct Asset {
  std::string_view path;    // "/index.html", "/assets/index-1a2b3c.js"
  std::string_view brotli;  // the file's bytes, compressed
  std::size_t size;         // the file's length, decompressed
};

// The table the build generated from the front end's folder, sorted by path.
std::span<const Asset> embedded_assets();

// The entry whose path equals `path` byte for byte, or null.
const Asset* find_asset(std::span<const Asset> table, std::string_view path);

// The file's bytes; an entry whose bytes do not decompress to its length answers why.
Result<std::string> decompress_asset(const Asset& asset);

}  // namespace tsl::shell
