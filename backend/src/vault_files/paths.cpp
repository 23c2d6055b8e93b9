/*
 * Compares, checks and builds the paths that the vault file commands work with. `same_path` looks
 * at spelling alone, while `same_file` and `path_exists` ask the disk, so callers guarding a file
 * against loss combine the first two. Text from the page enters through `path_argument` and goes
 * back out through `path_text`.
 */
#include "vault_files/paths.h"

#include <sys/stat.h>

#include <chrono>
#include <vector>

#include "base/text.h"
#include "base/unicode.h"

namespace tsl::vault_files {

namespace {

struct Components {
  bool absolute = false;
  std::vector<std::string_view> parts;
  bool operator==(const Components&) const = default;
};

// A "." is kept only where it leads a relative path, as the path's own meaning depends on it there.
Components components_of(std::string_view text) {
  // "/a//b/./c/" gives a, b, c and "./a" gives ".", "a". A ".." stays a component, so "/a/../b"
  // differs from "/b". The parts point into the text, which must outlive the result.
  Components out;
  out.absolute = !text.empty() && text.front() == '/';
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('/', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(pos, end - pos);
    bool leading = !out.absolute && out.parts.empty() && pos == 0;
    if (!part.empty() && (part != "." || leading)) out.parts.push_back(part);
    pos = end + 1;
  }
  return out;
}

std::string trim_white_space(std::string_view text) {
  std::size_t start = text.size();
  std::size_t end = 0;
  // For "  ab c " start becomes 2 and end 6, giving "ab c"; inner white space stays. With nothing
  // but white space start stays at the size and end at 0, so the result is empty.
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t at = pos;
    if (is_white_space(next_scalar(text, pos))) continue;
    if (start == text.size()) start = at;
    end = pos;
  }
  if (start >= end) return {};
  return std::string(text.substr(start, end - start));
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components_of(a.native()) == components_of(b.native());
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {};
  struct stat sb {};
  // A file that cannot be looked up is the same as nothing, not even as another missing one.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::string vault_file_stem(std::string_view name) {
  std::string mapped;
  vault_name_to_file_stem(lossy_utf8(name), mapped);
  std::string stem = trim_white_space(mapped);
  if (!stem.empty()) return stem;
  return "vault-" + std::to_string(unix_millis());
}

std::uint64_t unix_millis() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

Result<std::filesystem::path> path_argument(std::string_view text) {
  // Comes first because the system calls read a path only up to its first NUL and would act on a
  // shorter one.
  if (auto clean = refuse_nul(text, "path"); !clean) return clean.failure();
  std::filesystem::path path(text);
  if (!path.is_absolute()) return fail("The path must be absolute: {}", lossy_utf8(text));
  return path;
}

void remove_leftover_journals(const std::filesystem::path& path) {
  for (const char* suffix : {"-journal", "-wal"}) {
    // A missing journal is the normal case, so errors are dropped. The suffix follows the full
    // name: "a.vault" gives "a.vault-wal".
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(path.native() + suffix), ignored);
  }
}

bool path_exists(const std::filesystem::path& path) {
  struct stat st {};
  // A dangling link also gives false.
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace tsl::vault_files
