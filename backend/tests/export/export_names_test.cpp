#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "export/export_names.h"

namespace tsl::export_ {
namespace {

struct NameCase {
  std::string title;
  std::string name;
};

const std::string k235(235, 'a');

const NameCase kNames[] = {
    {"Plan", "Plan"},
    {"a/b:c*d?e\"f<g>h|i\\j", "a-b-c-d-e-f-g-h-i-j"},
    {"tab\there\x7f", "tab-here-"},
    {"\xc2\x85next", "-next"},  // U+0085, a C1 control
    {"  Notes.  ", "Notes"},
    {"Trip . . .", "Trip"},
    {"Name\xc2\xa0.", "Name"},  // the no-break space is trimmed once the dot is gone
    {"Caf\xc3\xa9", "Caf\xc3\xa9"},
    {" . . ", "Untitled"},
    {"", "Untitled"},
    {"..", "Untitled"},
    {".NET tips", "-NET tips"},  // never a hidden file
    {" ..config", "--config"},
    {"\xe3\x80\x80", "Untitled"},  // U+3000 only
    {"con", "con_"},
    {"CON", "CON_"},
    {" nul ", "nul_"},
    {"Lpt9", "Lpt9_"},
    {"COM1.", "COM1_"},
    {"aux1", "aux1"},
    {"com0", "com0"},
    {"con.txt", "con.txt"},
    {std::string(241, 'a'), std::string(240, 'a')},
    {std::string(240, 'a'), std::string(240, 'a')},
    {std::string(239, 'a') + "\xc3\xa9", std::string(239, 'a')},  // never half a character
    {k235 + "     bbbbbb", k235},                                 // the cut leaves spaces at the end
};

TEST(ExportFileName, FollowsTheNameRules) {
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(export_file_name(c.title), c.name);
  }
}

TEST(ExportNameSet, NumbersNamesThatDifferOnlyInLetterCase) {
  ExportNameSet names;
  EXPECT_EQ(names.claim("Plan"), "Plan");
  EXPECT_EQ(names.claim("plan"), "plan (2)");
  EXPECT_EQ(names.claim("PLAN"), "PLAN (3)");
  EXPECT_EQ(names.claim("Plan (2)"), "Plan (2) (2)");
  EXPECT_EQ(names.claim("\xc3\x84rger"), "\xc3\x84rger");
  EXPECT_EQ(names.claim("\xc3\xa4rger"), "\xc3\xa4rger (2)");  // full Unicode lower case
  EXPECT_EQ(names.claim("Other"), "Other");
}

TEST(ExportNameSet, CountsOnceEveryNumberIsTaken) {
  ExportNameSet names;
  EXPECT_EQ(names.claim("x"), "x");
  for (int n = 2; n <= 9999; ++n) ASSERT_EQ(names.claim("x"), "x (" + std::to_string(n) + ")");
  EXPECT_EQ(names.claim("x"), "x (10000)");  // counted from the 9999 names so far, and still free
  EXPECT_EQ(names.claim("y"), "y");
}

}  // namespace
}  // namespace tsl::export_
