#include "export/export_links.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/unicode.h"
#include "import/links.h"

namespace tsl::export_ {
namespace {

constexpr std::string_view kNoteExtension = ".md";

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view without_note_extension(std::string_view path) {
  if (path.ends_with(kNoteExtension)) path.remove_suffix(kNoteExtension.size());
  return path;
}

// A wiki link's target ends at its first "]]", splits at "#" into a heading and is percent-decoded;
// a backtick opens code before the link is read at all.
bool fits_wiki_link(std::string_view target) {
  return target.find_first_of("#%`") == std::string_view::npos && target.find("]]") == std::string_view::npos &&
         !target.ends_with(']');
}

bool keeps_as_is(unsigned char c) {
  return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~/!$&+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

// Every ASCII character that could end, split or title a link destination, as "%XX".
std::string percent_encode(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (keeps_as_is(static_cast<unsigned char>(c))) {
      out += c;
    } else {
      out += fmt::format("%{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

}  // namespace

ExportLinkTargets export_link_targets(const std::vector<ExportedFile>& files) {
  std::unordered_map<std::string, std::size_t> names;
  for (const ExportedFile& file : files) ++names[to_lower(without_note_extension(last_component(file.file_path)))];
  ExportLinkTargets targets;
  for (const ExportedFile& file : files) {
    const bool unique = names[to_lower(without_note_extension(last_component(file.file_path)))] == 1;
    targets.emplace(file.id, ExportLinkTarget{file.title, file.file_path, unique});
  }
  return targets;
}

std::string export_note_link(const ExportLinkTarget& target, std::size_t folders_up) {
  const std::string text = export_link_text(target.title);
  const std::string_view path = without_note_extension(target.file_path);
  const std::string_view wiki = target.name_unique ? last_component(path) : path;
  if (fits_wiki_link(wiki)) {
    if (text.empty() || text == last_component(wiki)) return fmt::format("[[{}]]", wiki);
    return fmt::format("[[{}|{}]]", wiki, text);
  }
  // Relative to the linking file, climbing to the export's folder first, so that the import's
  // look-up from the top of the folder cannot take it for another note's path.
  std::string destination;
  for (std::size_t i = 0; i < folders_up; ++i) destination += "../";
  destination += percent_encode(target.file_path);
  return fmt::format("[{}]({})", text, destination);
}

std::string export_link_text(std::string_view title) {
  // A backtick would open code, which the import reads before it looks for links.
  std::string text = import_::mention_title(title);
  std::ranges::replace(text, '`', '\'');
  return text;
}

}  // namespace tsl::export_
