#include "export/export_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "base/text.h"
#include "base/unicode.h"

namespace tsl::export_ {
namespace {

// Windows refuses these as names of files and folders, whatever the letter case.
constexpr std::array<std::string_view, 22> kReservedNames = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9",
};
// Longer than any reserved name; longer names are never compared.
constexpr std::size_t kReservedNameMaxBytes = 15;
constexpr std::size_t kMaxNumberedName = 9999;

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool is_reserved(std::string_view name) {
  if (name.size() > kReservedNameMaxBytes) return false;
  for (std::string_view reserved : kReservedNames) {
    if (equals_ignoring_ascii_case(name, reserved)) return true;
  }
  return false;
}

std::string_view without_trailing_dots_and_spaces(std::string_view text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// At most `limit` bytes, cut between two characters.
std::string_view cut_to_bytes(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t next = pos;
    next_scalar(text, next);
    if (next > limit) break;
    end = pos = next;
  }
  return text.substr(0, end);
}

}  // namespace

std::string export_file_name(std::string_view title) {
  std::string safe;
  replace_unsafe_filename_chars(title, safe);
  std::string name(trim_white_space(without_trailing_dots_and_spaces(trim_white_space(safe))));
  if (name.empty()) return "Untitled";
  // A leading dot would hide the file, and an import skips hidden names with all beneath them.
  for (std::size_t i = 0; i < name.size() && name[i] == '.'; ++i) name[i] = '-';
  if (is_reserved(name)) return fmt::format("{}_", name);
  if (name.size() > kMaxExportNameBytes) {
    return std::string(trim_white_space_end(cut_to_bytes(name, kMaxExportNameBytes)));
  }
  return name;
}

std::string ExportNameSet::claim(std::string_view name) {
  std::string lower = to_lower(name);
  if (lower_.insert(lower).second) return std::string(name);
  // Every number below the one given last for this name is still taken: names are never given
  // back, so the search starts there and many notes of one name cost no more than a few.
  std::size_t& next = next_number_[lower];
  for (std::size_t n = std::max<std::size_t>(next, 2); n <= kMaxNumberedName; ++n) {
    std::string numbered = fmt::format("{} ({})", name, n);
    if (lower_.insert(to_lower(numbered)).second) {
      next = n + 1;
      return numbered;
    }
  }
  next = kMaxNumberedName + 1;
  // Counting on from the number of names so far, never a name already given: a second file of
  // the same name would overwrite the first.
  for (std::size_t n = lower_.size();; ++n) {
    std::string numbered = fmt::format("{} ({})", name, n);
    if (lower_.insert(to_lower(numbered)).second) return numbered;
  }
}

}  // namespace tsl::export_
