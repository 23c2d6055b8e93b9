/*
 * Sets up files on disk for the spelling tests. A TempFolder owns a directory for the length of a
 * test, the helpers write and read exact bytes under it, and the small pair gives Hunspell
 * something valid to load.
 */
#pragma once
// A temporary spelling folder and helpers to put files in it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tsl::spelling::testing {

inline const std::filesystem::path kSystemDictionaries = "/usr/share/hunspell";

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("spelling-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // A destructor must not throw, so errors are dropped. Permissions are restored first, because
    // a test may have taken them away and the removal would then fail.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A tiny dictionary of plain words that Hunspell reads.
inline void write_small_pair(const std::filesystem::path& folder, std::string_view name, std::string_view words = "hello\nworld\n") {
  write_file(folder / (std::string(name) + ".aff"), "SET UTF-8\nTRY helowrd\n");
  std::size_t count = 0;
  // Counts line feeds, so the last word needs one too: "hello\nworld\n" gives 2.
  for (char c : words) count += c == '\n';
  write_file(folder / (std::string(name) + ".dic"), std::to_string(count) + "\n" + std::string(words));
}

}  // namespace tsl::spelling::testing
