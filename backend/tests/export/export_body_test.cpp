/*
 * Checks how the text of a note becomes plain Markdown for an export, and how runs of spaces are
 * collapsed without harming code. Both parts are tables of input and expected output, walked by a
 * loop that names the failing row. The conversion cases share one small set of link targets and
 * attachment files, in which one note and one image are known and another of each is absent on
 * purpose.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/export_body.h"
#include "export/export_spaces.h"

namespace tsl::export_ {
namespace {

const std::string kNote = "0123456789abcdef0123456789abcdef";
// Has no entry in kLinks, so a link to it falls back on the title stored in the marker, or
// disappears when there is none.
const std::string kGone = "ffffffffffffffffffffffffffffffff";
const std::string kPng = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";
// Has no entry in kFiles, so an image with this id is written with a "missing-" path.
const std::string kLost = "b0b1b2b3b4b5b6b7b8b9babbbcbdbebf";

// The title differs from the "Old" stored in the test markers, which shows that the note's present
// title wins over the stored one.
const ExportLinkTargets kLinks = {{kNote, ExportLinkTarget{"Current title", "Current title.md", true}}};
const std::map<std::string, std::string> kFiles = {{kPng, "blob-" + kPng + ".png"}};

// folders_up is how many folders the note's file lies below the top of the export; 2 puts "../../"
// before the attachments folder.
ExportBody convert(std::string_view text, std::size_t folders_up = 0) {
  return export_convert_body(text, {kLinks, kFiles, folders_up});
}

// The tags are expected in the order of the text, trimmed but with their letter case kept, so
// "Home" and "home" are two tags.
struct BodyCase {
  std::string text;
  std::string converted;
  std::vector<std::string> tags;
};

// A removed marker takes a neighbouring space with it, so "Buy milk #tag[Home] now" leaves no
// double space. A status moves into the box of an open task, as "- [ ] Call !status[done]" gives
// "- [x] Call"; where the box is already ticked or there is no task, its value stays as "[done]"
// or "[deferred]". Markers that are unclosed or of an unknown kind stay as written.
const BodyCase kBodies[] = {
    {"Buy milk #tag[Home] now #tag[ home ]", "Buy milk now", {"Home", "home"}},
    {"#tag[]x #tag[ ]", "x", {}},
    {"#tagline and #tag", "#tagline and #tag", {}},
    {"a #tag\\[Work] #tag[Work] b", "a b", {"Work"}},
    {"#tag[multi\nline] end", " end", {"multi\nline"}},  // indentation is kept
    {"see @rel[id=" + kNote + "|title=Old]", "see [[Current title]]", {}},
    {"see @rel[title=Old|id=" + kGone + "]", "see [[Old]]", {}},
    {"see @rel[id=" + kGone + "] gone", "see gone", {}},
    {"see @rel\\[id=" + kGone + "|x=1|title=A|title=B]", "see [[B]]", {}},
    {"![1.00,center](tsl-blob:" + kPng + " \"Diagram\")", "![Diagram](attachments/blob-" + kPng + ".png)", {}},
    {"![](tsl-blob:" + kLost + ")", "![](attachments/missing-" + kLost + ")", {}},
    {"[file](tsl-blob:" + kPng + ")", "[file](tsl-blob:" + kPng + ")", {}},
    {"![a](tsl-blob:" + kPng + " no close", "![a](tsl-blob:" + kPng + " no close", {}},
    {"Due !deadline[2024-05-01] costs +num[12]", "Due [2024-05-01] costs [12]", {}},
    {"=sum[a] +tnum[1] =tsum[b] =plan[p] @ref[r] #ref\\[s]", "[a] [1] [b] [p] [r] [s]", {}},
    {"!when[today] @secret[x] !status\\[done]", "!when[today] @secret[x] !status\\[done]", {}},
    {"- [ ] Call !status[done]", "- [x] Call", {}},
    {"  * [ ] Sketch !status[in-progress] soon", "  * [/] Sketch soon", {}},
    {"- [x] Call !status[done]", "- [x] Call [done]", {}},
    {"- [ ] Call !status[failed]", "- [ ] Call", {}},
    {"- [ ] Wait !status[deferred]\n- [ ] Drop !status[cancelled]", "- [>] Wait\n- [-] Drop", {}},
    {"Note !status[deferred]", "Note [deferred]", {}},
    {"!deadline[no close", "!deadline[no close", {}},
    {"line one\r\nline  two  \r\n\n", "line one\nline two\n\n", {}},
};

TEST(ExportConvertBody, TurnsMarkersIntoPlainMarkdown) {
  for (const auto& c : kBodies) {
    SCOPED_TRACE(c.text);
    const ExportBody body = convert(c.text);
    EXPECT_EQ(body.text, c.converted);
    EXPECT_EQ(body.tags, c.tags);
  }
}

// The bracketed text "x" is dropped too: only a quoted title after the id becomes the alternative
// text.
TEST(ExportConvertBody, ImagesOfDeeperNotesClimbToTheAttachments) {
  EXPECT_EQ(convert("![x](tsl-blob:" + kPng + ")", 2).text,
            "![](../../attachments/blob-" + kPng + ".png)");
}

struct SpacesCase {
  std::string text;
  std::string collapsed;
};

// Only runs of spaces shrink; the two tabs in "tab\t\there" stay. A fence ends only at a line of
// the same character that is at least as long, so "~~~" does not close "~~~~".
const SpacesCase kSpaces[] = {
    // Outside code: runs become one space, indentation stays, line ends lose their white space.
    {"a  b   c  ", "a b c"},
    {"- top\n    - item  with  gaps", "- top\n    - item with gaps"},
    {"| a  |  b |", "| a | b |"},
    {"tab\t\there", "tab\t\there"},
    {"   \n\t\n", "\n\n"},
    // Fenced code, fence lines included, stays as written, also inside lists and quotes.
    {"```  js\nx  =  1  \n```\nafter  it", "```  js\nx  =  1  \n```\nafter it"},
    {"~~~~\n~~~\nstill  code\n~~~~\nout  side", "~~~~\n~~~\nstill  code\n~~~~\nout side"},
    {"- a\n  - b\n    ```\n    x  y\n    ```", "- a\n  - b\n    ```\n    x  y\n    ```"},
    {"> ```\n> a  b\n> ```", "> ```\n> a  b\n> ```"},
    {"```\nnever  closed\n\nstill  code", "```\nnever  closed\n\nstill  code"},
    {"``` a`b  c", "``` a`b c"},  // a backtick in the info string: no fence
    // Indented code after a blank line, a heading or the start; a paragraph's indented line is text.
    {"    x  =  1\n\ntext  here\n\n    y  =  2\n\tz  =  3", "    x  =  1\n\ntext here\n\n    y  =  2\n\tz  =  3"},
    {"# Title\n    code  here", "# Title\n    code  here"},
    {"para  one\n    lazy  line", "para one\n    lazy line"},
    // Code spans, also over a line end and with longer fences of backticks.
    {"a  `x  y`  b", "a `x  y` b"},
    {"a `` x ` y  `` b  c", "a `` x ` y  `` b c"},
    {"start `open  \nclose  ` end  ", "start `open  \nclose  ` end"},
    {"no  `closer  here", "no `closer here"},
    {"\\`not  code`  x", "\\`not code` x"},
    // Hard line breaks keep their spaces; a paragraph's last line does not.
    {"first  \nsecond  \n\nthird", "first  \nsecond\n\nthird"},
    {"first   \r\nsecond", "first   \nsecond"},
    {"first \nsecond", "first\nsecond"},
};

// Calls the space step directly; the last row of kBodies covers the same step within the whole
// conversion.
TEST(CollapseTextSpaces, LeavesCodeAndHardBreaksAlone) {
  for (const auto& c : kSpaces) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(collapse_text_spaces(c.text), c.collapsed);
  }
}

}  // namespace
}  // namespace tsl::export_
