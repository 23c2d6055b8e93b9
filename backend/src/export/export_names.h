#pragma once
// The names of the files and folders of a Markdown export: one name per note, built from its
// title so that every common file system takes it, and unique within its folder whatever the
// letter case, so that a case-blind file system never merges two notes.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tsl::export_ {

// The longest name in bytes, leaving room for " (9999)" and ".md" within the usual 255.
inline constexpr std::size_t kMaxExportNameBytes = 240;

// A note's name: unsafe characters as "-", white space trimmed, trailing dots and spaces cut,
// "Untitled" when nothing is left, leading dots as "-" (no hidden files), reserved device names
// (con, lpt1 ...) followed by "_", and at most kMaxExportNameBytes bytes, cut between characters.
std::string export_file_name(std::string_view title);

// The names given out in one folder.
class ExportNameSet {
 public:
  // `name` itself when no name of this folder equals it ignoring case, else the first free
  // "{name} ({n})" for n from 2 to 9999; past that, the first free "{name} ({n})" counting from
  // the number of names given out so far.
  std::string claim(std::string_view name);

 private:
  std::unordered_set<std::string> lower_;  // every name given out, lower-cased
  std::unordered_map<std::string, std::size_t> next_number_;  // by lower-cased name
};

}  // namespace tsl::export_
