#pragma once
// The front matter block that opens every exported note: its title, its tags and its two times,
// written so that YAML readers and this application's own import read the same texts back.
#include <string>
#include <string_view>
#include <vector>

namespace tsl::export_ {

// The text as it stands when a YAML reader takes it for that same plain text; otherwise in double
// quotes, with "\" and the double quote escaped, line breaks as \n and \r and the other control
// characters as \x escapes, so that no text can end the block early.
std::string front_matter_scalar(std::string_view text);

struct ExportFile {
  std::string_view title;
  const std::vector<std::string>& tags;  // in the order the text first names them
  std::string_view created;
  std::string_view updated;
  std::string_view body;  // converted
};

// The front matter block, an empty line and the body without its leading and trailing line
// feeds; no line feed is added at the end.
std::string export_file_content(const ExportFile& file);

}  // namespace tsl::export_
