/*
 * Checks how transform_note rewrites the text of one scanned note into the stored form, and which
 * tags, attachments and issues it reports beside it. Each case runs the real chain of scan,
 * walk_source_tree and build_link_index, since links resolve through the index and become ids from
 * the batch. Results depend on the format: task states, comments and embeds are converted for
 * Obsidian, while to-do front matter is read for Joplin.
 */
#include "import/transform.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"

namespace tsl::import_ {
namespace {

using testing::scan_of;

// The note "Note.md" with `text`, beside a note "Other.md" and an image "a.png"; the id of
// Other.md reads "{Other}" in the text.
TransformedNote convert(std::string_view text, ImportFormat format = ImportFormat::Obsidian,
                        ImportOptions options = {}) {
  const ScanBatch batch = scan_of({{"Note.md", std::string(text)}, {"Other.md", ""}, {"a.png", "png"}});
  const std::vector<ScanNode> nodes = walk_source_tree(batch, options);
  const LinkIndex index = build_link_index(batch, nodes);
  const TransformContext context{batch, nodes, index, options, format};
  // Note.md comes before Other.md in the tree; the check below reports it if that order ever
  // changes.
  const ScanNode& node = nodes[0];
  EXPECT_EQ(node.source, "Note.md");
  TransformedNote note = transform_note(context, node.title, &batch.notes[*node.note]);
  const std::string& other = batch.ids.at("Other.md");
  // Searching from the start each time still ends, because "{Other}" cannot contain a 32-digit id.
  // The replacement lets the expected texts be written as literals.
  for (auto at = note.text.find(other); at != std::string::npos; at = note.text.find(other)) {
    note.text.replace(at, other.size(), "{Other}");
  }
  return note;
}

// Views onto string literals, which live as long as the program, so the table owns no text.
struct LineCase {
  std::string_view in;
  std::string_view out;
  ImportFormat format = ImportFormat::Obsidian;
};

// Rules the rows fix: output that is not empty ends in one line end. A state needs a bullet, a
// space before the box and a space or the line's end after it. Nothing inside a fence changes; a
// shorter or different marker does not close it, but the same marker with words after it does. An
// unclosed backtick protects nothing. An embed leaves its line and follows it as a block of its
// own, so "Look ![[a.png]] here" keeps two spaces, and two embeds of one image share attachment 0.
const LineCase kLines[] = {
    {"   \n\t\n", ""},
    {"one\ntwo\n\n\n", "one\ntwo\n"},
    {"- [/]", "- [ ]  !status[in-progress]\n"},
    {"-   [>] Call back", "- [ ] Call back !status[deferred]\n"},
    {"+ [-] Dropped [[Other]]", "+ [ ] Dropped @rel[id={Other}|title=Other] !status[cancelled]\n"},
    {"- [ ] Open\n- [x] Done\n* [X] Done too", "- [ ] Open\n- [x] Done\n* [X] Done too\n"},
    {"1. [/] item\n-[/] item\n- [/]item", "1. [/] item\n-[/] item\n- [/]item\n"},
    {"- [/] kept", "- [/] kept\n", ImportFormat::Plain},
    {"- [/] kept", "- [/] kept\n", ImportFormat::Joplin},
    {"```\n- [/] x\n[[Other]] #tag %%c%%\n```\nafter #tag", "```\n- [/] x\n[[Other]] #tag %%c%%\n```\nafter #tag[tag]\n"},
    {"````\n```\n[[Other]]\n````\n[[Other]]", "````\n```\n[[Other]]\n````\n@rel[id={Other}|title=Other]\n"},
    {"  ~~~\n[[Other]]\n```js\n[[Other]]", "  ~~~\n[[Other]]\n```js\n[[Other]]\n"},
    {"```\n[[Other]]\n```js\n[[Other]]", "```\n[[Other]]\n```js\n@rel[id={Other}|title=Other]\n"},
    {"`[[Other]]` [[Other]] ``a ` [[Other]]`` `open [[Other]]",
     "`[[Other]]` @rel[id={Other}|title=Other] ``a ` [[Other]]`` `open @rel[id={Other}|title=Other]\n"},
    {"Text %%note%% more", "Text  more\n"},
    {"a\n%%\nhidden\n%%\n\nafter", "a\n\nafter\n"},
    {"x %% open\nstill hidden\nclosed %% y", "x \n y\n"},
    {"```\n%%\n```\nvisible", "```\n%%\n```\nvisible\n"},
    {"Text %%note%% more", "Text %%note%% more\n", ImportFormat::Plain},
    {"Look ![[a.png]] here\nnext", "Look  here\n\n![1.00,center](tsl-blob:{{att:0}})\n\nnext\n"},
    {"![[a.png]]\n![[a.png|Title]]",
     "![1.00,center](tsl-blob:{{att:0}})\n\n![1.00,center](tsl-blob:{{att:0}} \"Title\")\n"},
    // A block between empty lines comes back just so: the text's own empty line after it is the
    // one the block needs, so empty lines do not grow from one import to the next.
    {"a\n\n![[a.png]]\n\nb", "a\n\n![1.00,center](tsl-blob:{{att:0}})\n\nb\n"},
    {"a\n\n![[a.png]]\n\n\nb", "a\n\n![1.00,center](tsl-blob:{{att:0}})\n\n\nb\n"},
    {"![[a.png]]\n\n```\ncode\n```", "![1.00,center](tsl-blob:{{att:0}})\n\n```\ncode\n```\n"},
};

TEST(Transform, ConvertsLinesInOrder) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(convert(c.in, c.format).text, c.out);
  }
}

TEST(Transform, UnknownTaskStatesAreOpenedWithAnIssue) {
  // The tick is three bytes long in UTF-8: the state is read as a whole character, and the issue
  // quotes it in full. The indent and the bullet are kept, and no status marker is added.
  const TransformedNote note = convert("  * [?] Ask\n- [\xe2\x9c\x93] Tick");
  EXPECT_EQ(note.text, "  * [ ] Ask\n- [ ] Tick\n");
  EXPECT_EQ(note.issues, (std::vector<ImportIssue>{{"unknown_task_state", "Note.md", "[?]"},
                                                   {"unknown_task_state", "Note.md", "[\xe2\x9c\x93]"}}));
}

TEST(Transform, CommentsStayWhenDroppingIsOff) {
  ImportOptions keep;
  keep.drop_comments = false;
  // Keeping comments does not switch off the other steps: "#t" still becomes a chip.
  EXPECT_EQ(convert("a %%b%% c #t", ImportFormat::Obsidian, keep).text, "a %%b%% c #tag[t]\n");
  // Comments go before links are read: a link inside one neither resolves nor warns.
  const TransformedNote dropped = convert("%%[[Missing]] ![[a.png]]%%");
  // Had links been read first, [[Missing]] would have left an issue and the image an attachment.
  EXPECT_EQ(dropped.text, "");
  EXPECT_TRUE(dropped.issues.empty());
  EXPECT_TRUE(dropped.attachments.empty());
}

TEST(Transform, FrontMatterBecomesPropertyLinesAndTagChipsLast) {
  // Keys match in any case: Title and TAGS are consumed, the others become property lines. A list
  // is joined with commas, a repeated key gets a line of its own, and a key without a value is
  // dropped.
  const TransformedNote note = convert(
      "---\nTitle: Shown\nTAGS: [a, b]\nlatitude: 48.1\nrelated: \"[[Other]]\"\nalias: [x, y]\nalias: z\nempty:\n---\n"
      "Body #a and #c\n");
  // The link in "related" stays as typed, since property values are not searched for links.
  EXPECT_EQ(note.text,
            "**latitude:** 48.1\n**related:** [[Other]]\n**alias:** x, y\n**alias:** z\n\nBody #tag[a] and #tag[c]\n\n"
            "#tag[a] #tag[b]\n");
  // Body tags come first and front-matter tags after them, each name once: "a" stands in both
  // places, so "b" is the one added. The chip line in the text still repeats "a".
  EXPECT_EQ(note.tags, (std::vector<std::string>{"a", "c", "b"}));
  // With a blank body the chips stand alone, without an empty line before them.
  EXPECT_EQ(convert("---\ntags: solo\n---\n  \n").text, "#tag[solo]\n");
}

TEST(Transform, JoplinToDosAndRecognisedKeys) {
  struct Case {
    std::string_view front_matter;
    std::string_view first_line;
  };
  // A time of 00:00:00 counts as a date without a time, and 09:30:15 is cut to the minute. A due
  // value that is no date gives a to-do without a deadline. An empty "completed?" means that the
  // note is no to-do, and its due date is then not shown at all. Of the last row's keys, author
  // alone is left as a property.
  const Case cases[] = {
      {"completed?: YES\ndue: 2024-05-01 00:00:00", "- [x] Note !deadline[2024-05-01]"},
      {"completed?: no\ndue: 2024-05-01 09:30:15", "- [ ] Note !deadline[2024-05-01T09:30]"},
      {"completed?: true\ndue: someday", "- [ ] Note"},
      {"completed?: \"\"\ndue: 2024-05-01", "Body"},
      {"due: 2024-05-01\nlatitude: 48.1\nid: 1234\nauthor: Ada", "**author:** Ada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.front_matter);
    const TransformedNote note =
        convert("---\n" + std::string(c.front_matter) + "\n---\nBody", ImportFormat::Joplin);
    // When the text has no line end, find gives npos and substr returns all of it.
    EXPECT_EQ(note.text.substr(0, note.text.find('\n')), c.first_line);
  }
  // The same keys mean nothing special outside Joplin and come out as plain property lines.
  EXPECT_EQ(convert("---\ncompleted?: yes\nlatitude: 48.1\n---\nBody", ImportFormat::Plain).text,
            "**completed?:** yes\n**latitude:** 48.1\n\nBody\n");
  // The order is to-do line, properties, body, with an empty line between the parts.
  EXPECT_EQ(convert("---\ncompleted?: yes\nauthor: Ada\n---\nBody", ImportFormat::Joplin).text,
            "- [x] Note\n\n**author:** Ada\n\nBody\n");
}

TEST(Transform, AFolderWithoutNoteIsEmpty) {
  // The source names one file, and the walk makes nodes for "Dir" and "Dir/Sub" above it.
  const ScanBatch batch = scan_of({{"Dir/Sub/n.md", "x"}});
  const std::vector<ScanNode> nodes = walk_source_tree(batch, ImportOptions{});
  const LinkIndex index = build_link_index(batch, nodes);
  const ImportOptions options;
  const TransformContext context{batch, nodes, index, options, ImportFormat::Obsidian};
  const std::vector<TransformedNote> notes = transform_source_note(nodes, context);
  // There is one result for each node, parents before children, so index 2 is n.md. Folders keep
  // an empty entry, which keeps the results in step with the nodes.
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].text, "");
  EXPECT_TRUE(notes[0].attachments.empty() && notes[0].tags.empty() && notes[0].issues.empty());
  EXPECT_EQ(notes[2].text, "x\n");
}

TEST(Transform, FenceMarkers) {
  // Returns the whole run without the indent or the words after it; its length is what tells a
  // ```` fence from a ``` line inside it.
  EXPECT_EQ(find_fence_marker("  `````js"), "`````");
  EXPECT_EQ(find_fence_marker("~~~"), "~~~");
  // A run needs at least three characters and must be the first thing on the line after any
  // indent.
  EXPECT_EQ(find_fence_marker("``"), std::nullopt);
  EXPECT_EQ(find_fence_marker("a```"), std::nullopt);
}

}  // namespace
}  // namespace tsl::import_
