/*
 * Fills an ImportReportData by hand and compares the Markdown that write_import_report makes of
 * it, character for character. One report has something in each section, the other has nothing to
 * tell and shows which parts then drop out. The report's title and the rounding of byte sizes are
 * checked on their own.
 */
#include "import/report.h"

#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

namespace tsl::import_ {
namespace {

TEST(Report, WritesEverySectionInOrder) {
  ImportReportData data;
  data.source_name = "Vault";
  data.source_display = "/home/user/Vault";
  data.when = "05.01.2024 14:30";
  // A bare pipe or line break would split the table row, so "a|b\nc" has to come out as `a\|b c`.
  data.destinations = {{"Projects", "Root level"}, {"a|b\nc", "Inbox \u203a Imported"}};
  data.skipped = {"Daily/2024-01-05.md", "Old.md"};
  // Warnings are grouped by kind: the two unresolved links stand apart here and share one heading
  // with the count 2. An empty source still gives a pair of backticks, an empty detail drops the
  // colon, and a kind without a heading of its own is shown by its raw name.
  data.warnings = {{"unresolved_link", "Welcome.md", "[[Nowhere]]"},
                   {"total_too_large", "", ""},
                   {"unresolved_link", "Other.md", "[x](a|b.md)"},
                   {"something_new", "x.md", "line one\nline two"}};
  data.notes = 12;
  data.images = 3;
  // 1.5 KiB, shown as "2 KiB".
  data.image_bytes = 1536;
  data.tags = 4;
  data.new_tags = 1;
  data.format = ImportFormat::Obsidian;
  EXPECT_EQ(write_import_report(data),
            "# Import report\n"
            "\n"
            "- **Source:** `/home/user/Vault` (Obsidian profile)\n"
            "- **When:** 05.01.2024 14:30\n"
            "- **Imported:** 12 notes, 3 images (2 KiB), 4 tags (1 new)\n"
            "- **Skipped by choice:** 2\n"
            "\n"
            "## Destinations\n"
            "\n"
            "| Branch | Placed under |\n"
            "|---|---|\n"
            "| Projects | Root level |\n"
            "| a\\|b c | Inbox \u203a Imported |\n"
            "\n"
            "## Skipped by choice\n"
            "\n"
            "- `Daily/2024-01-05.md`\n"
            "- `Old.md`\n"
            "\n"
            "## Warnings\n"
            "\n"
            "### Links that did not resolve (kept as written) (2)\n"
            "\n"
            "- `Welcome.md`: [[Nowhere]]\n"
            "- `Other.md`: [x](a\\|b.md)\n"
            "\n"
            "### Import size (1)\n"
            "\n"
            "- ``\n"
            "\n"
            "### something_new (1)\n"
            "\n"
            "- `x.md`: line one line two\n"
            "\n"
            "_Source name: Vault_\n");
}

TEST(Report, NothingImportedNothingSkippedNoWarnings) {
  ImportReportData data;
  data.source_name = "Empty";
  data.source_display = "/tmp/Empty";
  data.when = "2024-01-05T14:30:00Z";
  data.format = ImportFormat::Joplin;
  // With nothing skipped, both the summary line and the section for it are left out, and so is the
  // warnings section. Destinations stays and says that nothing was imported.
  EXPECT_EQ(write_import_report(data),
            "# Import report\n\n"
            "- **Source:** `/tmp/Empty` (Joplin profile)\n"
            "- **When:** 2024-01-05T14:30:00Z\n"
            "- **Imported:** 0 notes, 0 images (0 B), 0 tags (0 new)\n"
            "\n## Destinations\n\nNothing was imported.\n\n"
            "_Source name: Empty_\n");
  data.format = ImportFormat::Plain;
  EXPECT_NE(write_import_report(data).find("(plain Markdown profile)"), std::string::npos);
  EXPECT_EQ(format_report_title("Empty", "05.01.2024 14:30"), "Report: import of Empty \u00b7 05.01.2024 14:30");
}

TEST(Report, SizesRoundToEven) {
  struct Case {
    std::uint64_t bytes;
    std::string_view text;
  };
  // KiB are whole numbers, MiB and GiB have one decimal. Ties go to the even digit: 1536 is 1.5
  // KiB and gives 2, 2560 is 2.5 KiB and also gives 2. The unit is picked before rounding, so
  // 1048575 reads "1024 KiB" and not "1.0 MiB". The step from 1.0 to 1.1 MiB lies at 1.05 x
  // 1048576 = 1101004.8, between 1101004 and 1101005.
  const Case cases[] = {
      {0, "0 B"},           {1023, "1023 B"},          {1024, "1 KiB"},          {1536, "2 KiB"},
      {2560, "2 KiB"},      {1048575, "1024 KiB"},     {1048576, "1.0 MiB"},     {1101004, "1.0 MiB"},
      {1100585, "1.0 MiB"}, {1101005, "1.1 MiB"},      {1073741823, "1024.0 MiB"}, {1073741824, "1.0 GiB"},
      {1127428915, "1.0 GiB"}, {1127428916, "1.1 GiB"}, {536870912, "512.0 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(format_byte_size(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace tsl::import_
