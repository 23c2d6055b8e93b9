// The import's reading of one file on arbitrary input: the first line names the file (its path
// in the source), the rest is its content. Classifying the path and reading the front matter of
// content the scan accepts (valid UTF-8; it refuses the rest) never crash; a file without a front
// matter block is all body; the body is what follows the block; tags are never empty nor padded;
// and any valid UTF-8 text that the export writes as a title reads back as that text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "export/export_front_matter.h"
#include "import/file_types.h"
#include "import/front_matter.h"

namespace {

using namespace tsl;

void check_classification(std::string_view path) {
  const std::string extension = import_::file_extension_lower(path);
  for (char c : extension) {
    if (c >= 'A' && c <= 'Z') std::abort();
  }
  if (import_::is_note_file(path) && import_::image_mime_for_ext(path)) std::abort();
}

void check_front_matter(std::string_view content) {
  if (!is_valid_utf8(content)) return;
  const import_::SplitNote split = import_::split_front_matter(content);
  if (!split.front_matter && split.body != content) std::abort();
  if (!content.ends_with(split.body)) std::abort();
  if (!split.front_matter) return;
  for (const std::string& tag : import_::front_matter_tags(*split.front_matter)) {
    if (tag.empty() || trim_white_space(tag).size() != tag.size()) std::abort();
  }
  (void)import_::front_matter_lookup(*split.front_matter, "title");
}

void check_title_round_trip(std::string_view title) {
  if (!is_valid_utf8(title)) return;
  const std::string file = "---\ntitle: " + export_::front_matter_scalar(title) + "\n---\n";
  const import_::SplitNote split = import_::split_front_matter(file);
  if (!split.front_matter) std::abort();
  const std::vector<std::string>* values = import_::front_matter_lookup(*split.front_matter, "title");
  if (values == nullptr || values->size() != 1 || values->front() != title) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view path = input.substr(0, line_end);
  const std::string_view content = line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  check_classification(path);
  check_front_matter(content);
  check_title_round_trip(path);
  return 0;
}
