#pragma once
// The report note every successful import leaves at the root of the notes tree: where the import
// came from, when, what it created, where each branch went, what was left out and every warning.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/records.h"

namespace tsl::import_ {

// Where a branch head went: "Root level", or the titles down to the target note.
inline constexpr std::string_view kRootLevel = "Root level";

struct ImportReportData {
  std::string source_name;
  std::string source_display;
  std::string when;
  std::vector<std::pair<std::string, std::string>> destinations;  // branch title, placed under
  std::vector<std::string> skipped;
  std::vector<ImportIssue> warnings;
  std::uint64_t notes = 0;
  std::uint64_t images = 0;
  std::uint64_t image_bytes = 0;
  std::uint64_t tags = 0;
  std::uint64_t new_tags = 0;
  ImportFormat format = ImportFormat::Plain;
};

// "Report: import of {source} · {when}".
std::string format_report_title(std::string_view source_name, std::string_view when);
std::string write_import_report(const ImportReportData& data);
// "|" as "\|" and a line feed as a space, for a Markdown table cell.
std::string escape_table_cell(std::string_view text);
// "1023 B", "2 KiB", "1.5 MiB", "1.0 GiB": to the nearest of that precision, ties to even.
std::string format_byte_size(std::uint64_t bytes);

}  // namespace tsl::import_
