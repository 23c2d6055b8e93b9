/*
 * Tests how links in imported notes are resolved and rewritten. A source held in memory is
 * scanned, its tree is walked into nodes, and a link index is built over both; the resolve
 * functions then answer with an outcome and an index. rewrite_links uses the same index to turn
 * links into @rel mentions, to move images out into blocks with attachments, and to record issues
 * for what it leaves as written. Separate tests cover letter case and the path helpers.
 */
#include "import/links.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixture.h"

#include "import/link_index.h"

namespace tsl::import_ {
namespace {

using testing::scan_of;
using Result = Resolution::Result;

// A small source with notes of the same name in two folders, a folder, and a few files.
class LinksTest : public ::testing::Test {
 protected:
  // Both Note.md files and both pic.png files make bare names ambiguous. big.png and exact.png
  // hold no bytes and only claim a listed size, one over the image limit and exactly at it, so no
  // large buffer is needed. The title of Top.md contains characters that a mention cannot carry.
  LinksTest()
      : batch_(scan_of({{"A/Note.md", ""},
                        {"A/Other.md", ""},
                        {"B/Note.md", ""},
                        {"Note Two.md", ""},
                        {"Top.md", "---\ntitle: \"[Plan] a|b\"\n---\n"},
                        {"Dir/Deep.md", ""},
                        {"img/photo.png", "png"},
                        {"big.png", "", kMaxImageBytes + 1},
                        {"exact.png", "", kMaxImageBytes},
                        {"report.pdf", "pdf"},
                        {"dup/pic.png", ""},
                        {"dup2/pic.png", ""}})),
        nodes_(walk_source_tree(batch_, options_)),
        index_(build_link_index(batch_, nodes_)) {}

  // Throws for a path the scan did not see. Folders are keyed without a trailing slash here
  // ("Dir"), whereas their node's source has one ("Dir/").
  std::string id(std::string_view path) const { return batch_.ids.at(std::string(path)); }
  std::string mention(std::string_view path, std::string_view title) const {
    return fmt::format("@rel[id={}|title={}]", id(path), title);
  }

  // For results of resolve_note_target, whose index counts into the nodes. File results count into
  // the batch's files instead and need file_at; mixing the two would name an unrelated entry.
  std::optional<std::string> node_at(const Resolution& found) const {
    if (found.outcome != Result::Found) return std::nullopt;
    return nodes_[found.index].source;
  }
  std::optional<std::string> file_at(const Resolution& found) const {
    if (found.outcome != Result::Found) return std::nullopt;
    return batch_.files[found.index].path;
  }

  struct Rewritten {
    std::string text;
    NoteRewriteState state;
  };
  // Rewrites the segment as if it stood in Other.md of the given folder, or in Top.md when the
  // folder is empty; that path is what issues report. Each call starts from a fresh state, so
  // attachment numbers begin at 0 again.
  Rewritten rewrite(std::string_view segment, std::string_view folder = "A",
                    ImportFormat format = ImportFormat::Obsidian) const {
    const TransformContext context{batch_, nodes_, index_, options_, format};
    Rewritten out;
    out.state.note_path = folder.empty() ? "Top.md" : std::string(folder) + "/Other.md";
    out.state.note_folder = std::string(folder);
    rewrite_links(out.state, context, segment, out.text);
    return out;
  }

  // The order of these members matters: they are initialised as declared, and the nodes are built
  // from the options and the batch, the index from the batch and the nodes.
  ImportOptions options_;
  ScanBatch batch_;
  std::vector<ScanNode> nodes_;
  LinkIndex index_;
};

TEST_F(LinksTest, NoteTargetsResolveByPathThenFolderThenName) {
  struct Case {
    std::string_view target;
    std::string_view folder;
    Result outcome;
    std::optional<std::string_view> node;
  };
  // A bare name is tried beside the linking note before it is looked up across the source: Note
  // from A is A/Note.md, but from the top it matches two notes and is ambiguous. A target with
  // folders must match as a path, so Sub/Note stays unresolved although notes named Note exist.
  const Case cases[] = {
      {"Note", "", Result::Ambiguous, std::nullopt},
      {"Note", "A", Result::Found, "A/Note.md"},
      {"Note.md", "B", Result::Found, "B/Note.md"},
      {"Sub/Note", "", Result::Unresolved, std::nullopt},
      {"note two", "", Result::Found, "Note Two.md"},
      {"Note%20Two.md", "", Result::Found, "Note Two.md"},
      {"../Note Two", "A", Result::Found, "Note Two.md"},
      // Climbing above the top gives no relative match, and a target with folders has no fallback.
      {"../../Note Two", "A", Result::Unresolved, std::nullopt},
      {"../../x/Note", "A", Result::Unresolved, std::nullopt},
      {" ./Top ", "", Result::Found, "Top.md"},
      {"A\\Note", "", Result::Found, "A/Note.md"},
      {"Dir/", "", Result::Found, "Dir/"},
      {"deep", "", Result::Found, "Dir/Deep.md"},
      {"", "", Result::Unresolved, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " from " + std::string(c.folder));
    const Resolution found = resolve_note_target(index_, c.target, c.folder);
    EXPECT_EQ(found.outcome, c.outcome);
    EXPECT_EQ(node_at(found), c.node);
  }
}

TEST_F(LinksTest, FileTargetsFallBackToTheirName) {
  EXPECT_EQ(file_at(resolve_file_target(index_, "photo.png", "")), "img/photo.png");
  // Unlike a note target, a file target whose folders do not match is retried by its last
  // component, so elsewhere/photo.png still finds img/photo.png. The retry also covers paths that
  // climb above the top.
  EXPECT_EQ(file_at(resolve_file_target(index_, "elsewhere/photo.png", "")), "img/photo.png");
  EXPECT_EQ(file_at(resolve_file_target(index_, "IMG/Photo.PNG", "")), "img/photo.png");
  EXPECT_EQ(file_at(resolve_file_target(index_, "../img/photo.png", "A")), "img/photo.png");
  EXPECT_EQ(file_at(resolve_file_target(index_, "../../photo.png", "A")), "img/photo.png");
  EXPECT_EQ(resolve_file_target(index_, "pic.png", "").outcome, Result::Ambiguous);
  EXPECT_EQ(file_at(resolve_file_target(index_, "dup2/pic.png", "")), "dup2/pic.png");
  EXPECT_EQ(resolve_file_target(index_, "missing.png", "").outcome, Result::Unresolved);
}

// Names that differ only in letter case: a target spelled as one of them takes that one, any other
// spelling falls back to the case-blind keys, where the node met first keeps a path.
TEST(LinkIndex, ExactSpellingFirstThenIgnoringCase) {
  const ImportOptions options;
  const ScanBatch batch = testing::scan_of({{"Case.md", ""},
                                            {"case.md", ""},
                                            {"A/Deep.md", ""},
                                            {"B/deep.md", ""},
                                            {"A/Pic.png", "upper"},
                                            {"B/pic.png", "lower"},
                                            {"Only.png", "one"}});
  const std::vector<ScanNode> nodes = walk_source_tree(batch, options);
  const LinkIndex index = build_link_index(batch, nodes);
  auto source_of = [&](const Resolution& found) -> std::optional<std::string> {
    if (found.outcome != Result::Found) return std::nullopt;
    return nodes[found.index].source;
  };
  auto file_of = [&](const Resolution& found) -> std::optional<std::string> {
    if (found.outcome != Result::Found) return std::nullopt;
    return batch.files[found.index].path;
  };
  // Neither spelling matches exactly, and both notes share one case-blind path key. Which of them
  // was met first is left open, so either is accepted.
  const std::string first_case = *source_of(resolve_note_target(index, "CASE", ""));
  EXPECT_TRUE(first_case == "Case.md" || first_case == "case.md") << first_case;

  struct Case {
    std::string_view target;
    std::string_view folder;
    Result outcome;
    std::optional<std::string_view> found;
  };
  // The folder outweighs the spelling: deep from A gives A/Deep.md, found ignoring case, even
  // though B/deep.md is spelled exactly so. From the top no path matches, and the exact name
  // decides.
  const Case notes[] = {
      {"Case", "", Result::Found, "Case.md"},
      {"case", "", Result::Found, "case.md"},
      {"case.md", "", Result::Found, "case.md"},
      {"./Case.md", "A", Result::Found, "Case.md"},
      {"A/Deep", "", Result::Found, "A/Deep.md"},
      {"a/deep", "", Result::Found, "A/Deep.md"},
      {"Deep", "A", Result::Found, "A/Deep.md"},
      {"deep", "A", Result::Found, "A/Deep.md"},
      {"deep", "B", Result::Found, "B/deep.md"},
      // By name alone: the exact spelling picks one of the two, another spelling finds both.
      {"Deep", "", Result::Found, "A/Deep.md"},
      {"deep", "", Result::Found, "B/deep.md"},
      {"DEEP", "", Result::Ambiguous, std::nullopt},
  };
  for (const Case& c : notes) {
    SCOPED_TRACE(std::string(c.target) + " from " + std::string(c.folder));
    const Resolution found = resolve_note_target(index, c.target, c.folder);
    EXPECT_EQ(found.outcome, c.outcome);
    EXPECT_EQ(source_of(found), c.found);
  }
  // The retry by name prefers the exact spelling as well: elsewhere/pic.png gives B/pic.png, while
  // PIC.PNG fits both files equally.
  const Case files[] = {
      {"A/Pic.png", "", Result::Found, "A/Pic.png"},
      {"b/PIC.png", "", Result::Found, "B/pic.png"},
      {"Pic.png", "", Result::Found, "A/Pic.png"},
      {"pic.png", "", Result::Found, "B/pic.png"},
      {"elsewhere/pic.png", "", Result::Found, "B/pic.png"},
      {"PIC.PNG", "", Result::Ambiguous, std::nullopt},
      {"only.PNG", "", Result::Found, "Only.png"},
  };
  for (const Case& c : files) {
    SCOPED_TRACE(c.target);
    const Resolution found = resolve_file_target(index, c.target, c.folder);
    EXPECT_EQ(found.outcome, c.outcome);
    EXPECT_EQ(file_of(found), c.found);
  }
}

TEST(LinkTargets, PercentDecodingAndJoining) {
  EXPECT_EQ(percent_decode("%41b"), "Ab");
  // Malformed escapes stay as written.
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("caf%C3%A9"), "caf\xc3\xa9");
  // The decoded byte would not be valid UTF-8, so the text is returned undecoded.
  EXPECT_EQ(percent_decode("%FF"), "%FF");
  // Spaces, the leading ./ and the trailing slashes go; the escaped slash and the backslash become
  // separators.
  EXPECT_EQ(normalise_link_target(" ./a%2Fb\\c// "), "a/b/c");
  EXPECT_EQ(join_relative_path("a/b", "../c/./d"), "a/c/d");
  EXPECT_EQ(join_relative_path("", "x//y"), "x/y");
  // The base has one level to climb, and the second ".." has none left.
  EXPECT_EQ(join_relative_path("a", "../../c"), std::nullopt);
}

struct RewriteCase {
  std::string_view in;
  std::string_view out;  // "{Note}", "{Two}", "{Top}", "{Dir}" stand for those nodes' ids
  // Rows that leave these two out still assert something: no issue reported and no image block
  // made.
  std::vector<ImportIssue> issues = {};
  std::vector<std::string> blocks = {};
};

TEST_F(LinksTest, RewritesLinksEmbedsImagesAndTags) {
  // The block expected for the first attachment. A caption goes in front of the closing bracket,
  // which is why rows with one cut off the last character and append the quoted caption and a new
  // bracket.
  const std::string p0 = "![1.00,center](tsl-blob:{{att:0}})";
  // Brackets and bars in titles are swapped, as in (Plan) a/b, because they delimit the mention
  // itself. An image leaves the text and becomes a block; a numeric label such as 300 gives no
  // caption, while Sunset does. The issue kind for a missing embed follows its extension:
  // missing.png is a missing attachment, missing.pdf an unresolved link. Tags need more than
  // digits, so #123 stays, and text already in the #tag[x] form is not wrapped twice.
  const RewriteCase cases[] = {
      {"[[Note]]", "@rel[id={Note}|title=Note]"},
      {"[[Note.md]]", "@rel[id={Note}|title=Note.md]"},
      {"[[Note|  ]]", "@rel[id={Note}|title=Note]"},
      {"[[Dir/]]", "@rel[id={Dir}|title=Dir]"},
      {"[[Note#Part 2]] and [[Note#^b1]]", "@rel[id={Note}|title=Note] \u203a Part 2 and @rel[id={Note}|title=Note]"},
      {"[[Note#Part|Alias]]", "@rel[id={Note}|title=Alias] \u203a Part"},
      {"[[#Heading]]", "[[#Heading]]"},
      {"[[Sub/Note]]", "[[Sub/Note]]", {{"unresolved_link", "A/Other.md", "[[Sub/Note]]"}}},
      {"[x](Note%20Two.md#Part%202)", "@rel[id={Two}|title=x] \u203a Part 2"},
      {"[y](<Note Two.md>)", "@rel[id={Two}|title=y]"},
      {"[](../Top.md)", "@rel[id={Top}|title=(Plan) a/b]"},
      {"[x](Note) [x](http://e.com/Note.md) [x](#Note.md)", "[x](Note) [x](http://e.com/Note.md) [x](#Note.md)"},
      {"[x](Missing.md)", "[x](Missing.md)", {{"unresolved_link", "A/Other.md", "[x](Missing.md)"}}},
      {"[a [b] c](Note.md)", "@rel[id={Note}|title=a (b) c]"},
      {"a ![[photo.png|300]] b ![[photo.png|Sunset]]", "a  b ", {}, {p0, p0.substr(0, p0.size() - 1) + " \"Sunset\")"}},
      {"![say \"hi\"](../img/photo.png \"Title\")", "", {}, {p0.substr(0, p0.size() - 1) + " \"say 'hi'\")"}},
      {"![](../exact.png)", "", {}, {p0}},
      {"![x](big.png)", "![x](big.png)", {{"oversize_image", "A/Other.md", "big.png (32 MiB)"}}},
      {"![[report.pdf]]", "![[report.pdf]]", {{"unsupported_attachment", "A/Other.md", "![[report.pdf]]"}}},
      {"![x](report.pdf)", "![x](report.pdf)", {{"unsupported_attachment", "A/Other.md", "report.pdf"}}},
      {"![[missing.pdf]]", "![[missing.pdf]]", {{"unresolved_link", "A/Other.md", "![[missing.pdf]]"}}},
      {"![[missing.png]]", "![[missing.png]]", {{"missing_attachment", "A/Other.md", "![[missing.png]]"}}},
      {"![[pic.png]]", "![[pic.png]]", {{"ambiguous_link", "A/Other.md", "![[pic.png]]"}}},
      {"![gone](:/0123456789abcdef)", "![gone](:/0123456789abcdef)",
       {{"missing_attachment", "A/Other.md", "![gone](:/0123456789abcdef)"}}},
      {"![[Note]]", "@rel[id={Note}|title=Note]"},
      {"#123 C# #tag[x] #a/ (#work) #Ünïcode x", "#123 C# #tag[x] #a/ (#tag[work]) #tag[Ünïcode] x"},
      {"#project/alpha-1_b.", "#tag[project/alpha-1_b]."},
      {"![not an image", "![not an image"},
      {"[[unclosed", "[[unclosed"},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.in);
    const Rewritten got = rewrite(c.in);
    std::string want(c.out);
    for (auto [token, path] : {std::pair{"{Note}", "A/Note.md"}, std::pair{"{Two}", "Note Two.md"},
                               std::pair{"{Top}", "Top.md"}, std::pair{"{Dir}", "Dir"}}) {
      // Searches from the start after each replacement, so the loop ends only because an id does
      // not contain the token it replaces.
      for (std::size_t at = want.find(token); at != std::string::npos; at = want.find(token)) {
        want.replace(at, std::string_view(token).size(), id(path));
      }
    }
    EXPECT_EQ(got.text, want);
    EXPECT_EQ(got.state.issues, c.issues);
    EXPECT_EQ(got.state.image_blocks, c.blocks);
  }
}

TEST_F(LinksTest, OneFileEmbeddedTwiceIsOneAttachment) {
  const Rewritten got = rewrite("![[photo.png]] ![[photo.png]] ![x](../exact.png)");
  // Three embeds give two attachments, and the third embed therefore refers to att:1. The type
  // cannot come from the contents, since neither file holds real PNG data, and the size of
  // exact.png is the listed one, not its zero bytes.
  EXPECT_EQ(got.state.attachments, (std::vector<NoteAttachment>{{"img/photo.png", "image/png", 3},
                                                                 {"exact.png", "image/png", kMaxImageBytes}}));
  EXPECT_EQ(got.state.image_blocks.back(), "![1.00,center](tsl-blob:{{att:1}} \"x\")");
}

TEST_F(LinksTest, AmbiguousNamesFromTheTopAndTagsOnlyForObsidian) {
  const Rewritten top = rewrite("[[Note]] #tag", "");
  EXPECT_EQ(top.text, "[[Note]] #tag[tag]");
  EXPECT_EQ(top.state.issues, (std::vector<ImportIssue>{{"ambiguous_link", "Top.md", "[[Note]]"}}));
  EXPECT_EQ(top.state.tags, std::vector<std::string>{"tag"});
  for (ImportFormat format : {ImportFormat::Plain, ImportFormat::Joplin}) {
    // From A, both the wiki link and the embed would resolve, so their staying as written is due
    // to the format alone. The Markdown link is still rewritten.
    const Rewritten plain = rewrite("[[Note]] ![[photo.png]] #tag [x](Note.md)", "A", format);
    EXPECT_EQ(plain.text, "[[Note]] ![[photo.png]] #tag " + mention("A/Note.md", "x"));
    EXPECT_TRUE(plain.state.tags.empty());
  }
}

}  // namespace
}  // namespace tsl::import_
