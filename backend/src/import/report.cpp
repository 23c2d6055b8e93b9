/*
 * Renders the finished figures of an import as the Markdown text of its report note, and supplies
 * the title, table-cell and byte-size formatting that goes with it. The text grows top to bottom
 * in one string: summary lines, destinations, skipped sources, then warnings grouped by kind. The
 * sections for skipped items and warnings appear only when there is something to list. Nothing
 * here keeps state between calls, so the caller has to fill in the figures beforehand.
 */
#include "import/report.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace tsl::import_ {
namespace {

struct Caption {
  std::string_view kind;
  std::string_view caption;
};

// A kind needs an entry here to get a readable heading. The order of the entries has no effect on
// the report, since its sections follow the warnings.
constexpr std::array kCaptions = {
    Caption{issue_kind::kHtmlNote, "HTML notes from the web clipper (not imported)"},
    Caption{issue_kind::kInvalidUtf8, "Files that are not UTF-8 text (skipped)"},
    Caption{issue_kind::kOversizeFile, "Files too large to be a note (skipped)"},
    Caption{issue_kind::kAmbiguousLink, "Links matching several notes (kept as written)"},
    Caption{issue_kind::kOversizeImage, "Images over the size limit (kept as written)"},
    Caption{issue_kind::kUnresolvedLink, "Links that did not resolve (kept as written)"},
    Caption{issue_kind::kTotalTooLarge, "Import size"},
    Caption{issue_kind::kMissingAttachment, "Attachments not found (kept as written)"},
    Caption{issue_kind::kUnknownTaskState, "Task states without a mapping (made unchecked)"},
    Caption{issue_kind::kUnsupportedAttachment, "Attachments not imported (linked by path)"},
};

std::string_view caption_of(std::string_view kind) {
  for (const Caption& caption : kCaptions) {
    if (caption.kind == kind) return caption.caption;
  }
  // A kind without an entry becomes its own heading. The view returned then points into the
  // argument's text, which has to outlive its use.
  return kind;
}

std::string_view profile_name(ImportFormat format) {
  switch (format) {
    case ImportFormat::Plain:
      return "plain Markdown";
    case ImportFormat::Obsidian:
      return "Obsidian";
    case ImportFormat::Joplin:
      break;
  }
  return "Joplin";
}

// n / unit to the nearest whole number, an exact tie to the even one.
std::uint64_t divide_rounding_even(unsigned __int128 n, std::uint64_t unit) {
  auto quotient = static_cast<std::uint64_t>(n / unit);
  // Doubling the remainder compares it with one half without fractions: 1536 / 1024 leaves 512,
  // twice that equals the unit, and the odd quotient 1 goes up to 2; 2560 / 1024 is also a tie,
  // but its even quotient 2 stays.
  const auto twice_remainder = static_cast<unsigned __int128>(n % unit) * 2;
  if (twice_remainder > unit || (twice_remainder == unit && quotient % 2 == 1)) ++quotient;
  return quotient;
}

std::string tenths(std::uint64_t bytes, std::uint64_t unit, std::string_view name) {
  // Works in tenths of the unit, in 128 bits because ten times a large byte count can exceed 64:
  // 1572864 bytes in MiB give 15, printed as 1.5.
  const std::uint64_t value = divide_rounding_even(static_cast<unsigned __int128>(bytes) * 10, unit);
  return fmt::format("{}.{} {}", value / 10, value % 10, name);
}

}  // namespace

std::string format_report_title(std::string_view source_name, std::string_view when) {
  return fmt::format("Report: import of {} \u00b7 {}", source_name, when);
}

std::string escape_table_cell(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // The loop can go byte by byte, as in UTF-8 neither character sought occurs inside a multi-byte
  // sequence.
  for (char c : text) {
    if (c == '|') {
      escaped += "\\|";
    } else if (c == '\n') {
      escaped += ' ';
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string format_byte_size(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024;
  constexpr std::uint64_t kMiBytes = kKiB * kKiB;
  constexpr std::uint64_t kGiB = kMiBytes * kKiB;
  if (bytes < kKiB) return fmt::format("{} B", bytes);
  if (bytes < kMiBytes) return fmt::format("{} KiB", divide_rounding_even(bytes, kKiB));
  if (bytes < kGiB) return tenths(bytes, kMiBytes, "MiB");
  return tenths(bytes, kGiB, "GiB");
}

std::string write_import_report(const ImportReportData& data) {
  std::string text = "# Import report\n\n";
  text += fmt::format("- **Source:** `{}` ({} profile)\n", data.source_display, profile_name(data.format));
  text += fmt::format("- **When:** {}\n", data.when);
  text += fmt::format("- **Imported:** {} notes, {} images ({}), {} tags ({} new)\n", data.notes, data.images,
                      format_byte_size(data.image_bytes), data.tags, data.new_tags);
  if (!data.skipped.empty()) text += fmt::format("- **Skipped by choice:** {}\n", data.skipped.size());
  text += "\n## Destinations\n\n";
  if (data.destinations.empty()) {
    text += "Nothing was imported.\n\n";
  } else {
    text += "| Branch | Placed under |\n|---|---|\n";
    for (const auto& [branch, placed] : data.destinations) {
      text += fmt::format("| {} | {} |\n", escape_table_cell(branch), escape_table_cell(placed));
    }
    text += '\n';
  }
  if (!data.skipped.empty()) {
    text += "## Skipped by choice\n\n";
    for (const std::string& source : data.skipped) text += fmt::format("- `{}`\n", source);
    text += '\n';
  }
  if (!data.warnings.empty()) {
    text += "## Warnings\n\n";
    // Kinds are kept in the order of their first warning, as views into data.warnings, which stays
    // unchanged during the call.
    std::vector<std::string_view> kinds;
    for (const ImportIssue& issue : data.warnings) {
      if (std::ranges::find(kinds, issue.kind) == kinds.end()) kinds.push_back(issue.kind);
    }
    for (std::string_view kind : kinds) {
      const auto count = std::ranges::count(data.warnings, kind, &ImportIssue::kind);
      text += fmt::format("### {} ({})\n\n", caption_of(kind), count);
      for (const ImportIssue& issue : data.warnings) {
        if (issue.kind != kind) continue;
        if (issue.detail.empty()) {
          text += fmt::format("- `{}`\n", issue.source);
        } else {
          // The detail is no table cell here, but a line feed in it could break up the list item,
          // so it gets the same treatment.
          text += fmt::format("- `{}`: {}\n", issue.source, escape_table_cell(issue.detail));
        }
      }
      text += '\n';
    }
  }
  text += fmt::format("_Source name: {}_\n", data.source_name);
  return text;
}

}  // namespace tsl::import_
