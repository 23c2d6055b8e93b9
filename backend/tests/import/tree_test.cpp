/*
 * Checks how a scanned batch of files becomes an ordered tree of nodes, and how each node gets its
 * title. The tree tests build a batch with scan_of, run walk_source_tree over it, and compare
 * either the nodes' fields or the indented text that outline makes of them. Title rules are also
 * checked directly, by calling front_matter_title on a table of names. Nodes refer to each other
 * by index into the one returned vector, so a node's parent and children mean nothing apart from
 * that vector.
 */
#include "import/tree.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"

namespace tsl::import_ {
namespace {

using testing::scan_of;

// Each node as "source title" with two spaces of indent per level, in node order.
std::vector<std::string> outline(const std::vector<ScanNode>& nodes) {
  std::vector<std::string> lines;
  for (const ScanNode& node : nodes) {
    std::size_t depth = 0;
    // The parent is optional, so index 0 still counts as a parent and only a root ends the climb.
    // A note two folders down takes two steps and gets four spaces.
    for (auto parent = node.parent; parent; parent = nodes[*parent].parent) ++depth;
    lines.push_back(std::string(depth * 2, ' ') + node.source + " " + node.title);
  }
  return lines;
}

TEST(Tree, FoldersFirstThenNotesByLowerCasedStem) {
  // The sort key is the stem, not the whole file name: "ab" comes before "ab c", although
  // "ab.markdown" would sort after "ab c.md" because a space is lower than a dot. In the Greek
  // pair the capitals lower to the same letters that start the longer name, so the shorter one
  // comes first; with the ordinary small sigma it would come second.
  const ScanBatch batch = scan_of({{"b.md", ""},
                                   {"A.md", ""},
                                   {"z/n.md", ""},
                                   {"\xc3\x89" "clair.md", ""},
                                   {"zebra.md", ""},
                                   {"ab c.md", ""},
                                   {"ab.markdown", ""},
                                   // Full lower-casing: a capital sigma ending a word is the final sigma.
                                   {"\xce\xb1\xcf\x82 a.md", ""},
                                   {"\xce\x91\xce\xa3.md", ""}});
  EXPECT_EQ(outline(walk_source_tree(batch, ImportOptions{})),
            (std::vector<std::string>{"z/ z", "  z/n.md n", "A.md A", "ab.markdown ab", "ab c.md ab c", "b.md b",
                                      "zebra.md zebra", "\xc3\x89" "clair.md \xc3\x89" "clair",
                                      "\xce\x91\xce\xa3.md \xce\x91\xce\xa3", "\xce\xb1\xcf\x82 a.md \xce\xb1\xcf\x82 a"}));
}

TEST(Tree, FolderNotesByOwnNameThenIndexThenReadme) {
  // Projects has both candidates, and the note named like the folder, whatever its case, wins over
  // the index. The README.md at the top has no folder to stand for and stays a plain note.
  // Pictures and Empty give no node at all, since neither holds a note that can be taken: one has
  // just an image, the other a note one byte over the limit.
  const ScanBatch batch = scan_of({{"Projects/index.md", ""},
                                   {"Projects/projects.md", ""},
                                   {"Docs/Index.md", ""},
                                   {"Docs/index.markdown", ""},
                                   {"Docs/readme.md", ""},
                                   {"Solo/README.md", "only"},
                                   {"README.md", ""},
                                   {"Nested/Inner/x.md", ""},
                                   {"Pictures/a.png", ""},
                                   {"Empty/big.md", "x", kMaxNoteBytes + 1}});
  EXPECT_EQ(outline(walk_source_tree(batch, ImportOptions{})),
            (std::vector<std::string>{"Docs/Index.md Docs", "  Docs/index.markdown index", "  Docs/readme.md readme",
                                      "Nested/ Nested", "  Nested/Inner/ Inner", "    Nested/Inner/x.md x",
                                      "Projects/projects.md Projects", "  Projects/index.md index",
                                      "Solo/README.md Solo", "README.md README"}));
}

TEST(Tree, NodesKeepTheirIdsAndAFolderNoteGivesItsContentAndDates) {
  const ScanBatch batch = scan_of({{"Area/Area.md", "---\ncreated: 2020-01-01\n---\nx"}, {"Area/note.md", ""}});
  const std::vector<ScanNode> nodes = walk_source_tree(batch, ImportOptions{});
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].id, batch.ids.at("Area/Area.md"));
  EXPECT_EQ(nodes[0].folder, "Area");
  // This is the note's position in the batch, and 0 is a real position, unlike the empty value a
  // bare folder has below.
  EXPECT_EQ(nodes[0].note, 0u);
  EXPECT_EQ(nodes[0].created, "2020-01-01T00:00:00Z");
  EXPECT_EQ(nodes[0].children, std::vector<std::uint32_t>{1});
  EXPECT_EQ(nodes[1].id, batch.ids.at("Area/note.md"));
  EXPECT_EQ(nodes[1].parent, 0u);
  EXPECT_EQ(nodes[1].key, 1u);
  EXPECT_FALSE(nodes[1].folder);

  const std::vector<ScanNode> bare = walk_source_tree(scan_of({{"Loose/n.md", ""}}), ImportOptions{});
  EXPECT_EQ(bare[0].source, "Loose/");
  EXPECT_FALSE(bare[0].note);
  // With no folder note there is no front matter to take a date from, and both dates come out the
  // same.
  EXPECT_EQ(bare[0].created, bare[0].updated);
}

struct TitleCase {
  std::string_view name;
  std::string_view front_matter_title;  // empty: no title key
  bool strip = false;
  std::string_view title;
};

// A prefix is digits at the very start followed by a separator, so "3.14 Pi" loses "3." while
// "007Bond" and the name with a leading space keep their digits. A name made up of just a number
// and separators keeps them, as nothing would be left. A blank front matter title falls back to
// the name.
const TitleCase kTitles[] = {
    {"01 Intro", "", true, "Intro"},
    {"2024", "", true, "2024"},
    {"01_", "", true, "01_"},
    {"3.14 Pi", "", true, "14 Pi"},
    {" 01 Intro", "", true, "01 Intro"},
    {"01 -  ", "", true, "01 -"},
    {"007Bond", "", true, "007Bond"},
    {"01 Intro", "", false, "01 Intro"},
    {"file", "Hello", false, "Hello"},
    {"file", "'  '", false, "file"},
    {"file", "02. Chapter", true, "Chapter"},
    {"  ", "", false, "  "},
};

TEST(Tree, TitlesFromNamesFrontMatterAndPrefixes) {
  for (const TitleCase& c : kTitles) {
    SCOPED_TRACE(c.name);
    ScannedNote note;
    if (!c.front_matter_title.empty()) {
      // The key is written "Title" here, so the lookup has to ignore its case.
      note.front_matter = split_front_matter("---\nTitle: " + std::string(c.front_matter_title) + "\n---\n").front_matter;
    }
    ImportOptions options;
    options.strip_numeric_prefixes = c.strip;
    EXPECT_EQ(front_matter_title(options, c.name, &note), c.title);
  }
  ImportOptions without;
  without.frontmatter_title = false;
  ScannedNote titled;
  titled.front_matter = FrontMatter{{{"title", {"Hello"}}}};
  EXPECT_EQ(front_matter_title(without, "file", &titled), "file");
}

TEST(Tree, OptionsChangeTitlesOnly) {
  const ScanBatch batch = scan_of({{"01 Area/01 Area.md", "---\ntitle: 03 Named\n---\n"}, {"01 Area/02 b.md", ""}});
  ImportOptions stripping;
  stripping.strip_numeric_prefixes = true;
  stripping.frontmatter_title = false;
  const std::vector<ScanNode> plain = walk_source_tree(batch, ImportOptions{});
  const std::vector<ScanNode> stripped = walk_source_tree(batch, stripping);
  ASSERT_EQ(plain.size(), stripped.size());
  EXPECT_EQ(plain[0].title, "03 Named");
  EXPECT_EQ(stripped[0].title, "Area");
  EXPECT_EQ(stripped[1].title, "b");
  // Both walks read the same batch, so even the ids have to agree node by node.
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].key, stripped[i].key);
    EXPECT_EQ(plain[i].source, stripped[i].source);
    EXPECT_EQ(plain[i].id, stripped[i].id);
  }
}

}  // namespace
}  // namespace tsl::import_
