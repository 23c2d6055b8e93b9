#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/export_links.h"

namespace tsl::export_ {
namespace {

struct LinkCase {
  std::string title;
  std::string file_path;
  bool unique;
  std::size_t folders_up;
  std::string link;
};

const LinkCase kLinks[] = {
    {"Plan", "Plan.md", true, 0, "[[Plan]]"},
    {"Plan", "Projects/Plan/Plan.md", true, 2, "[[Plan]]"},
    // The name actually written, with the title shown where they differ.
    {"case", "case (2).md", true, 0, "[[case (2)|case]]"},
    {"It's mine: the itinerary", "It's mine- the itinerary.md", true, 0,
     "[[It's mine- the itinerary|It's mine: the itinerary]]"},
    {".NET tips", "-NET tips/-NET tips.md", true, 0, "[[-NET tips|.NET tips]]"},
    // A name that another file has too goes by its path from the top.
    {"Note", "A/Note.md", false, 1, "[[A/Note]]"},
    // Shown texts in the form the import would give them, without line breaks or code.
    {"Two\n\nlines [x] a|b `c`", "Two--lines [x] a-b `c`.md", true, 0,
     "[Two lines (x) a/b 'c'](Two--lines%20%5Bx%5D%20a-b%20%60c%60.md)"},
    {"[[x]] y", "[[x]] y.md", true, 0, "[((x)) y](%5B%5Bx%5D%5D%20y.md)"},
    // Characters that end or split a wiki link: a relative Markdown link, climbing to the top.
    {"C# notes", "Dev/C# notes.md", true, 1, "[C# notes](../Dev/C%23%20notes.md)"},
    {"100% (2)", "100% (2).md", true, 0, "[100% (2)](100%25%20%282%29.md)"},
    {"end]", "Sub/end].md", false, 1, "[end)](../Sub/end%5D.md)"},
};

TEST(ExportNoteLink, NamesTheFileWrittenWithTheTitleShown) {
  for (const auto& c : kLinks) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(export_note_link(ExportLinkTarget{c.title, c.file_path, c.unique}, c.folders_up), c.link);
  }
}

TEST(ExportLinkTargets, ANameIsUniqueWhenNoOtherFileHasItWhateverTheCase) {
  const auto targets = export_link_targets({
      {"1", "Plan", "A/Plan.md"},
      {"2", "plan", "B/plan.md"},
      {"3", "Projects", "Projects/Projects.md"},
      {"4", "Other", "Projects/Other.md"},
  });
  EXPECT_FALSE(targets.at("1").name_unique);
  EXPECT_FALSE(targets.at("2").name_unique);
  EXPECT_TRUE(targets.at("3").name_unique);
  EXPECT_TRUE(targets.at("4").name_unique);
  EXPECT_EQ(targets.at("2").file_path, "B/plan.md");
}

}  // namespace
}  // namespace tsl::export_
