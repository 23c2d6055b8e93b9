/*
 * Scans a folder or a few in-memory files, analyses the batch under one import format and compares
 * the preview with what is expected. The two fixture vaults are held against whole golden JSON
 * files, while the smaller cases check single rules for hints, size limits, tags, images and
 * titles. One scan can feed several previews, since the format and options come in only at the
 * analysis.
 */
#include "import/analysis.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "support/temp_dir.h"

#include "json/record.h"
#include "json/value.h"

namespace tsl::import_ {
namespace {

namespace fs = std::filesystem;
using testing::make_fixture;
using testing::scan_of;

// Uses EXPECT because ASSERT needs a void function; after a failed scan the caller goes on with an
// empty batch and the failure is already recorded.
ScanBatch scan_folder(const fs::path& folder) {
  auto batch = scan_source(FolderSource(folder));
  EXPECT_TRUE(batch) << batch.error();
  return batch ? std::move(*batch) : ScanBatch{};
}

// The same batch and format go to both the analysis and the preview. The names in `existing` stand
// for the vault's tags; left empty, each tag found is new.
ImportPreview preview_of(const ScanBatch& batch, ImportFormat format, const ImportOptions& options = {},
                         const std::unordered_set<std::string>& existing = {}) {
  return build_import_preview(batch, format, analyse_import(batch, format, options), existing);
}

// The preview against its golden file, the picked folder's path written as "{folder}".
void expect_golden(ImportPreview preview, std::string_view name) {
  // The temp folder's path differs from run to run, so it can't be part of a golden file.
  preview.source_display = "{folder}";
  const std::string actual = json::encode(preview);
  std::ifstream in(fs::path(TSL_IMPORT_GOLDEN) / name, std::ios::binary);
  const std::string golden{std::istreambuf_iterator<char>(in), {}};
  // Both sides are compared as parsed values, so the golden file may be indented freely. If it
  // can't be opened, its text is empty, which is not JSON, and the test stops at the next line.
  auto want = json::parse<json::Value>(golden);
  ASSERT_TRUE(want) << name << ": " << want.error();
  EXPECT_EQ(*json::parse<json::Value>(actual), *want) << name << " differs; the preview is:\n" << actual;
}

TEST(Preview, ObsidianVaultMatchesItsGoldenPreview) {
  tsl::testing::TempDir dir;
  make_fixture(dir / "Research Vault", "obsidian");
  expect_golden(preview_of(scan_folder(dir / "Research Vault"), ImportFormat::Obsidian, {}, {"start", "Daily"}),
                "obsidian.json");
}

TEST(Preview, JoplinExportMatchesItsGoldenPreview) {
  tsl::testing::TempDir dir;
  make_fixture(dir / "Joplin Export", "joplin");
  expect_golden(preview_of(scan_folder(dir / "Joplin Export"), ImportFormat::Joplin), "joplin.json");
}

TEST(Preview, ThePlainProfileHintsAtAnObsidianVaultAndReadsNoHtmlNotes) {
  tsl::testing::TempDir dir;
  make_fixture(dir / "Vault", "obsidian");
  const ScanBatch vault = scan_folder(dir / "Vault");
  EXPECT_EQ(preview_of(vault, ImportFormat::Plain).hint, "looks_like_obsidian");
  EXPECT_EQ(preview_of(vault, ImportFormat::Plain).profile, "plain");
  EXPECT_EQ(preview_of(vault, ImportFormat::Joplin).hint, std::nullopt);

  // The upper-case extension still counts as HTML, and the warning belongs to the Joplin format
  // alone.
  const ScanBatch clip = scan_of({{"Clip.HTML", "<p>"}, {"a.md", ""}});
  const std::vector<ImportIssue> html = {{"html_note", "Clip.HTML", "HTML note (web clipper) \u2014 not imported"}};
  EXPECT_EQ(preview_of(clip, ImportFormat::Joplin).warnings, html);
  EXPECT_TRUE(preview_of(clip, ImportFormat::Plain).warnings.empty());
  EXPECT_TRUE(preview_of(clip, ImportFormat::Obsidian).warnings.empty());
}

TEST(Preview, ImagesUpToTheLimitOfOneImport) {
  tsl::testing::TempDir dir;
  const std::string image = std::to_string(kMaxImageBytes);
  std::vector<std::string> sixteen(16, image);
  make_fixture(dir / "Exact", "images", sixteen);
  // Sixteen images of the largest size meet the limit exactly, 16 x 32 MiB = 512 MiB, and that
  // still passes without a warning.
  const ImportPreview exact = preview_of(scan_folder(dir / "Exact"), ImportFormat::Plain);
  EXPECT_EQ(exact.counts.image_bytes, kMaxImportImageBytes);
  EXPECT_EQ(exact.counts.images, 16u);
  EXPECT_TRUE(exact.warnings.empty());

  // One byte more is too much, though in whole MiB the message still reads 512. The warning has no
  // source because it concerns the import, not one file.
  sixteen.push_back("1");
  make_fixture(dir / "Over", "images", sixteen);
  const ImportPreview over = preview_of(scan_folder(dir / "Over"), ImportFormat::Plain);
  EXPECT_EQ(over.warnings, (std::vector<ImportIssue>{
                               {"total_too_large", "", "512 MiB of images; the limit for one import is 512 MiB"}}));
}

TEST(Preview, CountsTagsAgainstTheVaultByExactName) {
  // With `a` in the vault, `c` and `A` are new: two of three.
  const ScanBatch batch = scan_of({{"n.md", "#a #c #A"}});
  EXPECT_EQ(preview_of(batch, ImportFormat::Obsidian, {}, {"a", "b"}).counts.tags, 3u);
  EXPECT_EQ(preview_of(batch, ImportFormat::Obsidian, {}, {"a", "b"}).counts.new_tags, 2u);
  EXPECT_EQ(preview_of(batch, ImportFormat::Obsidian).counts.new_tags, 3u);
}

TEST(Preview, ImageCountsPerNoteAndBytesPerUse) {
  const ScanBatch batch = scan_of({{"one.md", "![[p.png]] ![[p.png]]"}, {"two.md", "![[p.png]]"},
                                   {"Folder/Sub/x.md", ""}, {"p.png", "12345"}});
  // An image counts once per note, however often the note shows it: one.md gives 1 and two.md
  // gives 1, so 2 images and 2 x 5 = 10 bytes. Folders count as notes too: Folder, Sub, x, one and
  // two make 5.
  const ImportPreview preview = preview_of(batch, ImportFormat::Obsidian);
  ASSERT_EQ(preview.roots.size(), 3u);
  EXPECT_EQ(preview.roots[0].source, "Folder/");
  EXPECT_FALSE(preview.roots[0].has_content);
  EXPECT_EQ(preview.roots[0].image_count, 0u);
  EXPECT_EQ(preview.roots[1].image_count, 1u);
  EXPECT_TRUE(preview.roots[1].has_content);
  EXPECT_EQ(preview.counts.images, 2u);
  EXPECT_EQ(preview.counts.image_bytes, 10u);
  EXPECT_EQ(preview.counts.notes, 5u);
}

TEST(Preview, OtherOptionsChangeTitlesNotKeys) {
  // The folder comes before the note in the tree, so roots[0] is "02 Next" and roots[1] is "01
  // Intro". Keys must survive a change of options, because a plan names its nodes by key.
  const ScanBatch batch = scan_of({{"01 Intro.md", ""}, {"02 Next/03 Deep.md", ""}});
  ImportOptions strip;
  strip.strip_numeric_prefixes = true;
  const ImportPreview before = preview_of(batch, ImportFormat::Plain);
  const ImportPreview after = preview_of(batch, ImportFormat::Plain, strip);
  EXPECT_EQ(before.roots[0].title, "02 Next");
  EXPECT_EQ(after.roots[0].title, "Next");
  EXPECT_EQ(after.roots[0].children[0].title, "Deep");
  EXPECT_EQ(after.roots[0].children[0].key, before.roots[0].children[0].key);
  EXPECT_EQ(after.roots[1].source, before.roots[1].source);
}

TEST(Preview, AnEmptyFolderPreviewsEmpty) {
  tsl::testing::TempDir dir;
  const ImportPreview preview = preview_of(scan_folder(dir.path()), ImportFormat::Plain);
  EXPECT_EQ(json::encode(preview.roots), "[]");
  EXPECT_EQ(json::encode(preview.counts),
            R"({"notes":0,"images":0,"imageBytes":0,"tags":0,"newTags":0,"warnings":0})");
  EXPECT_TRUE(preview.warnings.empty());
  EXPECT_EQ(preview.hint, std::nullopt);
}

}  // namespace
}  // namespace tsl::import_
