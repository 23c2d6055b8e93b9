/*
 * Exports whole vaults to a temporary folder and compares the files, folders and counts that come
 * out. A typical test stores notes and images in the fixture's vault, runs the export, then lists
 * the output tree and reads single files back. The export wants a folder that exists and is empty,
 * so the fixture makes one for each test, and a test that exports twice depends on what the first
 * run left there. One last test hands the result to cmark-gfm to see that another reader
 * understands it.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "import/fixture.h"
#include "notes/fixture.h"

#include "base/failure_markers.h"
#include "db/changes.h"
#include "export/export_markdown.h"
#include "export/export_tree.h"
#include "json/record.h"

namespace tsl::export_ {
namespace {

namespace fs = std::filesystem;
using notes::testing::hex;
using notes::testing::id_of;
using notes::testing::note_meta;

// The end of the front matter shared by the notes made with note_meta, with the closing line and
// the blank line after it. Tests put the title, and tags if there are some, in front.
const std::string kTimes = "created: 2024-05-01T10:00:00Z\nupdated: 2024-05-01T10:00:00Z\n---\n\n";

// Every file and folder under `root`, as sorted relative paths; folders end in "/".
std::vector<std::string> tree_of(const fs::path& root) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string path = fs::relative(entry.path(), root).string();
    entries.push_back(entry.is_directory() ? path + "/" : path);
  }
  // The iterator gives entries in no fixed order. The sort compares bytes, so capitals come before
  // small letters: "Plan.md" stands before "aux_.md" in the expected lists.
  std::ranges::sort(entries);
  return entries;
}

std::string text_of(const fs::path& path) {
  const auto bytes = tsl::testing::file_bytes(path);
  return {bytes.begin(), bytes.end()};
}

// Gives each test an open vault and an empty output folder beside it.
class MarkdownExportTest : public import_::testing::ImagesTest {
 protected:
  void SetUp() override {
    install("secret");
    fs::create_directory(out_);
  }

  // ASSERT macros need a function that returns void, so a failure is recorded with EXPECT and an
  // empty summary is returned; the test goes on and its later comparisons fail as well.
  ExportSummary exported() {
    auto summary = export_vault_markdown(state(), out_);
    EXPECT_TRUE(summary) << summary.error();
    return summary ? *summary : ExportSummary{};
  }

  // Built from dir_, which belongs to a base class and therefore exists before this member is
  // initialised.
  const fs::path out_ = dir_ / "out";
};

// With no notes, not even the attachments folder is made.
TEST_F(MarkdownExportTest, AnEmptyVaultWritesNothing) {
  EXPECT_EQ(exported(), (ExportSummary{out_.string(), 0, 0}));
  EXPECT_TRUE(tree_of(out_).empty());
}

// A note with children becomes a folder holding a file of the same name, and a note without
// children is a single file. Among the children of "Projects", "plan" has a child and so takes its
// name before the leaf "Plan", which becomes "Plan (2)" although it comes first in the vault's
// order.
TEST_F(MarkdownExportTest, LaysTheTreeOutAsFilesAndFoldersWithAttachments) {
  const std::string png = store("png bytes", "image/png");
  // An id that was never stored, for the image that cannot be found.
  const std::string lost = hex(0x7e, 0x77);
  put_note(id_of(1), note_meta("Projects", std::nullopt, 0), "![](tsl-blob:" + png + ")");
  put_note(id_of(2), note_meta("Plan", hex(1), 0), "Plan text #tag[Work]");
  put_note(id_of(3), note_meta("plan", hex(1), 1), "![x](tsl-blob:" + lost + " \"Gone\")");
  put_note(id_of(4), note_meta("Deep", hex(3), 0), "![a](tsl-blob:" + png + ")");
  put_note(id_of(5), note_meta(" aux ", std::nullopt, 1), "");
  put_note(id_of(6), note_meta("Plan", std::nullopt, 2), "2024 ~ yes");

  // Six notes but one attachment: the image used by two notes is written and counted once, and the
  // lost one is not counted.
  EXPECT_EQ(exported(), (ExportSummary{out_.string(), 6, 1}));
  EXPECT_EQ(tree_of(out_), (std::vector<std::string>{
                               "Plan.md",
                               "Projects/",
                               "Projects/Plan (2).md",
                               "Projects/Projects.md",
                               "Projects/plan/",
                               "Projects/plan/Deep.md",
                               "Projects/plan/plan.md",
                               "attachments/",
                               "attachments/blob-" + png + ".png",
                               "aux_.md",
                           }));
  EXPECT_EQ(text_of(out_ / "attachments" / ("blob-" + png + ".png")), "png bytes");
  EXPECT_EQ(text_of(out_ / "Projects/Projects.md"),
            "---\ntitle: Projects\n" + kTimes + "![](../attachments/blob-" + png + ".png)");
  EXPECT_EQ(text_of(out_ / "Projects/Plan (2).md"), "---\ntitle: Plan\ntags: [Work]\n" + kTimes + "Plan text");
  // This file lies two folders down, hence the two steps up. The link to the lost image is still
  // written, with its title as the alternative text.
  EXPECT_EQ(text_of(out_ / "Projects/plan/plan.md"),
            "---\ntitle: plan\n" + kTimes + "![Gone](../../attachments/missing-" + lost + ")");
  EXPECT_EQ(text_of(out_ / "Projects/plan/Deep.md"),
            "---\ntitle: Deep\n" + kTimes + "![](../../attachments/blob-" + png + ".png)");
  // The file name is trimmed and gets "_" because "aux" is a reserved name, while the title keeps
  // its spaces and is quoted for them.
  EXPECT_EQ(text_of(out_ / "aux_.md"), "---\ntitle: \" aux \"\n" + kTimes);
  EXPECT_EQ(text_of(out_ / "Plan.md"), "---\ntitle: Plan\n" + kTimes + "2024 ~ yes");
}

// Enough notes for several writers, and images large enough to be written beside the reading.
TEST_F(MarkdownExportTest, WritesManyNotesAndLargeImagesWhole) {
  std::vector<std::string> images;
  // Three different fill letters give three different contents of 307200 bytes each.
  for (char fill : {'a', 'b', 'c'}) images.push_back(store(std::string(300 * 1024, fill), "image/webp"));
  std::vector<db::ItemRow> rows;
  with_vault([&](vault::Vault& vault) {
    for (std::uint16_t i = 0; i < 500; ++i) {
      // Spreads the number over two bytes of the id, since one byte cannot hold 500 values: note
      // 499 gets 249 and 1.
      const auto id = id_of(static_cast<std::uint8_t>(i % 250), static_cast<std::uint8_t>(i / 250));
      // The second half goes below the first five notes.
      std::optional<std::string> parent;
      // Notes 250 to 499 are shared out among notes 0 to 4, fifty to each; 499 % 5 = 4 puts the
      // last one below note 4.
      if (i >= 250) parent = hex(static_cast<std::uint8_t>(i % 5), 0);
      auto meta = note_meta(fmt::format("Note {}", i), parent, i);
      const std::string text = fmt::format("text {} ![](tsl-blob:{})", i, images[i % 3]);
      auto row = vault::seal_item_row(vault, id, ItemKind::Note,
                                      notes::testing::bytes_of(vault::encode_note_meta(meta)),
                                      notes::testing::bytes_of(text));
      // A failure here leaves only the lambda, before anything is stored; the comparisons after it
      // still run and fail.
      ASSERT_TRUE(row) << row.error();
      rows.push_back(std::move(*row));
    }
    ASSERT_TRUE(db::tx_put_items(vault.connection(), rows));
  });
  EXPECT_EQ(exported(), (ExportSummary{out_.string(), 500, 3}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(fs::file_size(out_ / "attachments" / ("blob-" + images[i] + ".webp")), 300u * 1024);
  }
  EXPECT_EQ(text_of(out_ / "Note 4/Note 499.md"),
            "---\ntitle: Note 499\n" + kTimes + "text 499 ![](../attachments/blob-" + images[499 % 3] + ".webp)");
  // Counts the files on disk as well, because the summary alone would not show one note
  // overwriting another.
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out_)) files += entry.path().extension() == ".md";
  EXPECT_EQ(files, 500u);
}

// The link in the note points into the attachments folder, which is made although no file goes
// into it and the attachment count stays 0.
TEST_F(MarkdownExportTest, OnlyMissingBlobsStillMakeTheAttachmentsFolder) {
  put_note(id_of(1), note_meta("Note"), "![](tsl-blob:" + hex(0x7e) + ")");
  EXPECT_EQ(exported(), (ExportSummary{out_.string(), 1, 0}));
  EXPECT_EQ(tree_of(out_), (std::vector<std::string>{"Note.md", "attachments/"}));
}

// A note left without its parent, or caught in a loop of parents, is still written, at the top.
TEST_F(MarkdownExportTest, WritesNotesThatTheTopLevelCannotReach) {
  // No note has the id hex(0x70), so this one has a parent that does not exist.
  put_note(id_of(1), note_meta("Orphan", hex(0x70), 0), "");
  put_note(id_of(2), note_meta("Under orphan", hex(1), 0), "");
  put_note(id_of(3), note_meta("Loop A", hex(4), 0), "");
  put_note(id_of(4), note_meta("Loop B", hex(3), 0), "");
  put_note(id_of(5), note_meta("Self", hex(5), 0), "");
  put_note(id_of(6), note_meta("Root", std::nullopt, 0), "");

  // The orphan moves to the top and keeps its child. Of the loop, "Loop A" goes to the top with
  // "Loop B" below it, and the note that is its own parent becomes a plain file.
  EXPECT_EQ(exported().notes, 6u);
  EXPECT_EQ(tree_of(out_), (std::vector<std::string>{
                               "Loop A/", "Loop A/Loop A.md", "Loop A/Loop B.md", "Orphan/", "Orphan/Orphan.md",
                               "Orphan/Under orphan.md", "Root.md", "Self.md"}));
}

TEST(ExportParents, CutsEachLoopAtItsFirstNoteInListOrder) {
  // Only the id and the parent matter to export_parents, so the other texts are empty.
  auto note = [](int id, std::optional<int> parent) {
    return ExportNote{std::to_string(id), "", "", "", "",
                             parent ? std::optional(std::to_string(*parent)) : std::nullopt};
  };
  // 0 hangs below the loop 1 -> 2 -> 3 -> 1; 4 below a note that is gone; 5 at the top.
  const std::vector<ExportNote> notes = {note(0, 2), note(1, 3), note(2, 1), note(3, 2),
                                                note(4, 9), note(5, std::nullopt)};
  // Each result is the index of the parent in the list, or nothing for the top. Note 1 is the
  // first of its loop in the list, so its link to 3 is the one cut; 2 stays below 1, 3 below 2,
  // and 0 keeps its place below 2.
  EXPECT_EQ(export_parents(notes), (std::vector<std::optional<std::size_t>>{2, std::nullopt, 1, 2, std::nullopt,
                                                                           std::nullopt}));
}

// Names are given in the order an import lists them, folders first, so that an import of the
// export numbers the same notes; a child never takes its parent's own file, and a folder at the
// top never merges into the attachments.
TEST_F(MarkdownExportTest, NumbersNamesSoThatNoFileIsOverwrittenOrMerged) {
  const std::string png = store("png bytes", "image/png");
  // The folder's own file takes the name "Notes" inside it first, so the child "notes" has to
  // become "notes (2)", even on a system that tells letter cases apart.
  put_note(id_of(1), note_meta("Notes", std::nullopt, 0), "");
  put_note(id_of(2), note_meta("notes", hex(1), 0), "child");
  put_note(id_of(3), note_meta("Plan", std::nullopt, 1), "first leaf");
  put_note(id_of(4), note_meta("plan", std::nullopt, 2), "second leaf");
  // The name "attachments" is held back at the top even from a note. The number then applies to
  // the folder and to the note's own file inside it.
  put_note(id_of(5), note_meta("attachments", std::nullopt, 3), "![](tsl-blob:" + png + ")");
  put_note(id_of(6), note_meta("Inside", hex(5), 0), "");
  EXPECT_EQ(exported().notes, 6u);
  EXPECT_EQ(tree_of(out_), (std::vector<std::string>{
                               "Notes/",
                               "Notes/Notes.md",
                               "Notes/notes (2).md",
                               "Plan.md",
                               "attachments (2)/",
                               "attachments (2)/Inside.md",
                               "attachments (2)/attachments (2).md",
                               "attachments/",
                               "attachments/blob-" + png + ".png",
                               "plan (2).md",
                           }));
  // Only the file name carries the number; the title in the front matter stays as it was.
  EXPECT_EQ(text_of(out_ / "Notes/notes (2).md"), "---\ntitle: notes\n" + kTimes + "child");
}

// A single empty subfolder is enough for a refusal. A folder that does not exist is not created
// but answered with the system's error text, and neither attempt leaves anything behind.
TEST_F(MarkdownExportTest, RefusesAFolderThatIsNotEmpty) {
  put_note(id_of(1), note_meta("Note"), "");
  fs::create_directory(out_ / "empty");
  EXPECT_EQ(export_vault_markdown(state(), out_).error(), kFolderNotEmpty);
  EXPECT_EQ(export_vault_markdown(state(), dir_ / "missing").error(), "No such file or directory");
  EXPECT_EQ(tree_of(out_), (std::vector<std::string>{"empty/"}));
}

TEST_F(MarkdownExportTest, AFileErrorEndsTheExportAndKeepsWhatWasMade) {
  { std::ofstream(dir_ / "file") << "x"; }
  EXPECT_EQ(export_vault_markdown(state(), dir_ / "file").error(), "Not a directory");
  // Twenty folders of 240 bytes each make a path longer than the system takes.
  const std::string long_name(240, 'n');
  // Builds one chain in which each note lies below the one before. Twenty names of 240 bytes come
  // to 4800, beyond the 4096 bytes that Linux allows for a path, while each single name is still
  // allowed.
  for (std::uint8_t level = 1; level <= 20; ++level) {
    put_note(id_of(level), note_meta(long_name, level == 1 ? std::nullopt : std::optional(hex(level - 1))), "");
  }
  EXPECT_EQ(export_vault_markdown(state(), out_).error(), "File name too long");
  EXPECT_TRUE(fs::is_directory(out_ / long_name));
  EXPECT_FALSE(fs::is_empty(out_ / long_name));
  // The partial result is not cleared away, so a second run into the same folder is refused until
  // it is emptied.
  EXPECT_EQ(export_vault_markdown(state(), out_).error(), kFolderNotEmpty);
}

// The folder comes from a function passed in, which can give three results: no folder ends in the
// cancelled marker, an error is passed on unchanged, and a path starts the export.
TEST_F(MarkdownExportTest, AsksForTheFolderAndAnswersCancelledWhenClosed) {
  put_note(id_of(1), note_meta("Note"), "");
  EXPECT_EQ(export_markdown(state(), [] { return Result<std::optional<fs::path>>(std::nullopt); }).error(),
            kCancelledMarker);
  EXPECT_EQ(export_markdown(state(), [] { return Result<std::optional<fs::path>>(fail("not a local path")); })
                .error(),
            "not a local path");
  // The two earlier attempts must have written nothing, and the export below relies on that, as it
  // needs an empty folder.
  EXPECT_TRUE(tree_of(out_).empty());
  auto summary = export_markdown(state(), [&] { return Result<std::optional<fs::path>>(out_); });
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(json::encode(*summary), fmt::format("{{\"root\":\"{}\",\"notes\":1,\"attachments\":0}}", out_.string()));
}

TEST(MarkdownExport, AnswersTheNoVaultText) {
  // Declared before the state so that the folder outlives it.
  tsl::testing::TempDir dir;
  AppState state(dir / "default.vault", dir / "config.json");
  EXPECT_EQ(export_vault_markdown(state, dir.path()).error(), notes::testing::kNoVault);
}

// The output of cmark-gfm for one exported file without its front matter.
std::string rendered(const fs::path& file) {
  // A path ending in ".body" does not have the extension ".md", so the loop over the exported
  // files below would not take it for one of them.
  return import_::testing::cmark_html_of_body(text_of(file), file.string() + ".body");
}

// An independent CommonMark reader takes every exported file, and reads what the conversion
// kept as it was meant: code as written, hard breaks, checked tasks, images in attachments/.
TEST_F(MarkdownExportTest, EveryFileReadsAsMarkdownInCmarkGfm) {
  if (std::system("cmark-gfm --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmark-gfm is needed for this check";
  const std::string png = store("png bytes", "image/png");
  // One note gathers the constructs that collapsing spaces or removing markers could damage: a
  // heading with a tag, tasks, fenced and indented code, a hard line break, a code span, a table
  // and an image with a size.
  put_note(id_of(1), note_meta("Guide"),
           "# Steps  #tag[howto]\n\n- [ ] Call !status[done]\n- [ ] Wait !status[deferred]\n\n"
           "```\nx  =  1\n```\n\n    indented  code\n\nline  one  \nline two `a  b`\n\n"
           "| a  | b |\n|---|---|\n| 1  | 2 |\n\n![1.00,center](tsl-blob:" + png + " \"Pic\")");
  put_note(id_of(2), note_meta("Child", hex(1)), "See @rel[id=" + hex(1) + "|title=Old] and !deadline[2024-05-01]");
  exported();

  // The HTML is not looked at here; this only puts every exported note through the reader, and the
  // details are checked on the two files below.
  for (const auto& entry : fs::recursive_directory_iterator(out_)) {
    if (entry.path().extension() == ".md") rendered(entry.path());
  }
  const std::string guide = rendered(out_ / "Guide/Guide.md");
  EXPECT_NE(guide.find("<h1>Steps</h1>"), std::string::npos) << guide;
  EXPECT_NE(guide.find("<input type=\"checkbox\" checked=\"\" disabled=\"\" /> Call"), std::string::npos) << guide;
  // Both kinds of code block keep their double spaces, although runs of spaces in the text around
  // them are reduced to one.
  EXPECT_NE(guide.find("<pre><code>x  =  1\n</code></pre>"), std::string::npos) << guide;
  EXPECT_NE(guide.find("<pre><code>indented  code\n</code></pre>"), std::string::npos) << guide;
  // The two spaces at the end of "line  one  " survive as a hard break, while the pair between the
  // words shrinks to one.
  EXPECT_NE(guide.find("line one<br />\nline two <code>a  b</code>"), std::string::npos) << guide;
  EXPECT_NE(guide.find("<td>1</td>"), std::string::npos) << guide;
  EXPECT_NE(guide.find("<img src=\"../attachments/blob-" + png + ".png\" alt=\"Pic\" />"), std::string::npos)
      << guide;
  // Wiki links are not part of CommonMark, so the reader passes the brackets through as text. The
  // link shows "Guide", the present title, and not the stored "Old".
  EXPECT_NE(rendered(out_ / "Guide/Child.md").find("See [[Guide]] and [2024-05-01]"), std::string::npos);
}

}  // namespace
}  // namespace tsl::export_
