/*
 * Checks how scan_source turns a source tree into a ScanBatch of notes, other files, folders, ids
 * and issues. The awkward fixture goes through FolderSource from disk, while most cases use
 * listings built in memory, so a listed size can differ from the real content. A note that is too
 * large or not UTF-8 becomes an issue and the scan goes on, whereas a failed read ends the scan
 * with an error and no batch.
 */
#include "import/scan.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "support/temp_dir.h"

#include "import/links.h"

namespace tsl::import_ {
namespace {

using testing::make_fixture;
using testing::MemorySource;
using testing::scan_of;

// The pointer leads into batch.notes, so it holds only while the batch lives and its notes are not
// moved; an unknown path gives nullptr.
const ScannedNote* note_at(const ScanBatch& batch, std::string_view path) {
  auto found = std::ranges::find(batch.notes, path, &ScannedNote::path);
  return found == batch.notes.end() ? nullptr : &*found;
}

TEST(Scan, AwkwardFilesBecomeIssuesOrAreReadCleanly) {
  tsl::testing::TempDir dir;
  make_fixture(dir / "Awkward", "awkward");
  auto batch = scan_source(FolderSource(dir / "Awkward"));
  ASSERT_TRUE(batch) << batch.error();

  // Collected into a set because the order in which the directory is walked is not part of this
  // check.
  std::set<std::string> notes;
  for (const ScannedNote& note : batch->notes) notes.insert(note.path);
  EXPECT_EQ(notes, (std::set<std::string>{"Pictures.md", "bom crlf.md", "exact.md"}));
  const ScannedNote* marked = note_at(*batch, "bom crlf.md");
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->body, "Line one\nLine two\n");
  EXPECT_EQ(marked->front_matter, (FrontMatter{{{"title", {"With mark"}}}}));
  // The note limit is inclusive: a body of exactly kMaxNoteBytes is taken whole.
  EXPECT_EQ(note_at(*batch, "exact.md")->body.size(), kMaxNoteBytes);

  // Sorted by source on a copy, so that the expected list does not depend on the walk's order.
  std::vector<ImportIssue> issues = batch->issues;
  std::ranges::sort(issues, {}, &ImportIssue::source);
  EXPECT_EQ(issues, (std::vector<ImportIssue>{{"invalid_utf8", "latin1.md", "not valid UTF-8"},
                                              {"oversize_file", "over.md", "4 MiB"}}));
  // Images are listed with their size and not judged here: the one a byte over kMaxImageBytes
  // still appears and raises no issue.
  std::set<std::pair<std::string, std::uint64_t>> files;
  for (const ScannedFile& file : batch->files) files.emplace(file.path, file.size);
  EXPECT_EQ(files, (std::set<std::pair<std::string, std::uint64_t>>{{"images/exact.png", kMaxImageBytes},
                                                                    {"images/over.png", kMaxImageBytes + 1}}));
  EXPECT_EQ(batch->folders, std::vector<std::string>{"images"});
  EXPECT_EQ(batch->source_name, "Awkward");
  EXPECT_FALSE(batch->looks_like_obsidian);
}

TEST(Scan, ClassifiesByLowerCasedExtension) {
  // The last extension decides, so "archive.md.bak" is a plain file, and a name that is nothing
  // but ".md" has no extension to go by. The path keeps its own case, as "Notes.MD" shows.
  const ScanBatch batch = scan_of({{"Notes.MD", "a"}, {"b.markdown", "b"}, {"c.mdown", "c"}, {"d.mkd", "d"},
                                   {"archive.md.bak", "x"}, {".md", "x"}, {"e.txt", "x"}});
  std::vector<std::string> notes;
  for (const ScannedNote& note : batch.notes) notes.push_back(note.path);
  // Compared as vectors, so the batch must also keep the order of the listing.
  EXPECT_EQ(notes, (std::vector<std::string>{"Notes.MD", "b.markdown", "c.mdown", "d.mkd"}));
  std::vector<std::string> files;
  for (const ScannedFile& file : batch.files) files.push_back(file.path);
  EXPECT_EQ(files, (std::vector<std::string>{"archive.md.bak", ".md", "e.txt"}));
}

TEST(Scan, LineEndsBecomeLfButALoneCrStays) {
  // The CR between "two" and "three" has no LF after it and is kept, while each CR LF pair shrinks
  // to one LF.
  const ScanBatch batch = scan_of({{"a.md", "one\r\ntwo\rthree\r\n\r\n"}, {"b.md", "\xEF\xBB\xBF\xEF\xBB\xBFx"}});
  EXPECT_EQ(batch.notes[0].body, "one\ntwo\rthree\n\n");
  // Only one mark is removed.
  EXPECT_EQ(batch.notes[1].body, "\xEF\xBB\xBFx");
}

TEST(Scan, SizesDecideBeforeAnyRead) {
  // The listing's size decides: a file listed as too large is never read, one listed as fitting
  // but grown past the limit is cut off and refused.
  const ScanBatch batch = scan_of({{"small.md", "fits", kMaxNoteBytes},
                                   {"listed big.md", "tiny", kMaxNoteBytes + 1},
                                   {"grown.md", std::string(kMaxNoteBytes + 10, 'x'), 10}});
  // An assertion rather than an expectation, since the next line indexes the first note.
  ASSERT_EQ(batch.notes.size(), 1u);
  EXPECT_EQ(batch.notes[0].path, "small.md");
  // "listed big.md" holds four bytes, so nothing but its listed size can have refused it;
  // "grown.md" is listed at 10 bytes and fails on its content.
  EXPECT_EQ(batch.issues, (std::vector<ImportIssue>{{"oversize_file", "listed big.md", "4 MiB"},
                                                    {"oversize_file", "grown.md", "4 MiB"}}));
}

TEST(Scan, EveryFolderAndNoteHasItsOwnId) {
  MemorySource source({{"a/b/c.md", "c"}, {"a/d.png", "d"}, {"e/f.png", "f"}, {"g.md", "g"}});
  source.omit_folders();
  auto batch = scan_source(source);
  ASSERT_TRUE(batch) << batch.error();
  // Folders the source did not list are added: those of notes first, then those of files.
  EXPECT_EQ(batch->folders, (std::vector<std::string>{"a", "a/b", "e"}));
  std::set<std::string> ids;
  for (const std::string path : {"a", "a/b", "e", "a/b/c.md", "g.md"}) {
    ASSERT_TRUE(batch->ids.contains(path)) << path;
    const std::string& id = batch->ids.at(path);
    // An id is 32 lower-case hex digits, which is 16 bytes.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(std::ranges::all_of(id, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
    ids.insert(id);
  }
  // The set drops duplicates, so five entries for five paths means that no two ids are equal.
  EXPECT_EQ(ids.size(), 5u);
  // Five in total also shows that "a/d.png" and "e/f.png" were given no id.
  EXPECT_EQ(batch->ids.size(), 5u);
}

TEST(Scan, TheFirstUnreadableNoteEndsTheScan) {
  // Lists one image and one note, and refuses every read with an error that names the path asked
  // for.
  class Failing final : public ImportSource {
   public:
    std::string source_name() const override { return "x"; }
    std::string source_display() const override { return "/x"; }
    Result<std::vector<WalkEntry>> walk() const override {
      return std::vector<WalkEntry>{{"only images/a.png", 3, {}, {}, false}, {"b.md", 1, {}, {}, false}};
    }
    Result<SecureBytes> read_file(std::string_view path, std::uint64_t) const override {
      return fail("Cannot read /x/{}: Input/output error", path);
    }
    bool looks_like_obsidian() const override { return false; }
  };
  // The image comes first in the listing, yet the error names b.md: a scan does not read the
  // content of images.
  EXPECT_EQ(scan_source(Failing()).error(), "Cannot read /x/b.md: Input/output error");
}

TEST(Scan, AFolderOfImagesOnlyGivesNoNotes) {
  const ScanBatch batch = scan_of({{"pictures/a.png", "png"}, {"pictures/b.jpg", "jpg"}});
  EXPECT_TRUE(batch.notes.empty());
  EXPECT_EQ(batch.files.size(), 2u);
  EXPECT_EQ(batch.folders, std::vector<std::string>{"pictures"});
}

}  // namespace
}  // namespace tsl::import_
