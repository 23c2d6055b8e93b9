/*
 * Tests the two steps that take an export's data out of a vault: collecting the notes with their
 * texts, and writing blobs out as attachment files. The writer reports through a map from blob id
 * to file name, so the tests check that map against the bytes and the number of files in the
 * folder. Single unknown ids are passed over, but an unreadable note text or a file error ends the
 * step with an error. Most tests run on the vault that SetUp installs, and the last one on a state
 * where no vault was opened.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "notes/fixture.h"

#include "blobs/blobs.h"
#include "export/vault_steps.h"

namespace tsl::export_::testing {

using notes::testing::hex;
using notes::testing::kNoVault;
using notes::testing::note_meta;
using notes::testing::NotesTest;
using tsl::testing::bytes_of;
using tsl::testing::id_of;
using vault::NoteMeta;

namespace {

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, which then fails the comparison with the expected bytes.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ExportTest : public NotesTest {
 protected:
  void SetUp() override { install("secret"); }

  // Returns the id that store_blob gave the bytes. The ASSERT leaves only the lambda, so after a
  // failed store the test goes on with an empty id and is already marked as failed.
  std::string store(std::string_view bytes, std::string_view mime) {
    std::string id;
    with_vault([&](vault::Vault& vault) {
      auto stored = blobs::store_blob(vault, bytes_of(bytes), mime);
      ASSERT_TRUE(stored) << stored.error();
      id = *stored;
    });
    return id;
  }

  // The writer does not make its folder, as the test with a missing one shows, so it has to exist
  // before the call.
  std::filesystem::path folder() {
    std::filesystem::path path = dir_ / "attachments";
    std::filesystem::create_directories(path);
    return path;
  }
};

TEST_F(ExportTest, CollectsNotesInNoteOrderWithTheirTexts) {
  // The positions are -5, 3, 3 and 7, so the child comes before its own parent: the list follows
  // the note order and not the tree. The two notes at 3 come out with 0x02 before 0x03.
  NoteMeta child = note_meta("Child", hex(0x02), -5);
  child.tags = std::vector{hex(0xa0)};
  child.leaf_color = "#fff";
  put_note(id_of(0x01), child, "child text");
  put_note(id_of(0x02), note_meta("Parent", std::nullopt, 3), "parent text");
  put_note(id_of(0x03), note_meta("Also three", std::nullopt, 3), "");
  // This note has no body at all, unlike the one above with an empty body, yet both are collected
  // with an empty text.
  put_raw(id_of(0x04), ItemKind::Note, vault::encode_note_meta(note_meta("Bodiless", std::nullopt, 7)), std::nullopt);

  auto notes = collect_export_notes(state());
  ASSERT_TRUE(notes) << notes.error();
  const std::string t = "2024-05-01T10:00:00Z";
  EXPECT_EQ(*notes, (std::vector<ExportNote>{
                        {hex(0x01), "Child", "child text", t, t, hex(0x02)},
                        {hex(0x02), "Parent", "parent text", t, t, std::nullopt},
                        {hex(0x03), "Also three", "", t, t, std::nullopt},
                        {hex(0x04), "Bodiless", "", t, t, std::nullopt},
                    }));
}

TEST_F(ExportTest, CollectionOfAnEmptyVaultIsEmpty) {
  auto notes = collect_export_notes(state());
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_TRUE(notes->empty());
}

TEST_F(ExportTest, CollectionStopsAtABodyThatIsNoText) {
  put_note(id_of(0x01), note_meta("Fine"), "fine");
  // 0xc3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte. One such body fails
  // the whole collection, although the note before it is fine.
  put_raw(id_of(0x02), ItemKind::Note, vault::encode_note_meta(note_meta("Broken")), "\xc3\x28");
  EXPECT_EQ(collect_export_notes(state()).error(), "note body is not valid UTF-8");
}

TEST(AttachmentFileName, FollowsTheExactMimeType) {
  struct Case {
    std::string_view mime;
    std::string_view extension;
  };
  // The match takes no account of near misses: "image/jpg", upper case and a trailing space each
  // fall back to "bin".
  constexpr Case kCases[] = {
      {"image/png", "png"},  {"image/jpeg", "jpg"}, {"image/gif", "gif"},      {"image/webp", "webp"},
      {"image/svg+xml", "svg"}, {"image/bmp", "bmp"}, {"image/jpg", "bin"},    {"IMAGE/PNG", "bin"},
      {"image/png ", "bin"}, {"", "bin"},           {"application/pdf", "bin"},
  };
  const std::string id = hex(0x0c);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mime);
    EXPECT_EQ(attachment_file_name(id, c.mime), "blob-" + id + "." + std::string(c.extension));
  }
}

TEST_F(ExportTest, WritesLinkedBlobsAndSkipsWhatItCannotFind) {
  const std::string png = store("png bytes", "image/png");
  const std::string jpeg = store("jpeg bytes", "image/jpeg");
  const std::string odd = store("odd bytes", "image/jpg");
  // Three ways for an id to lead nowhere: well formed but not stored, the right length but not
  // hex, and too short. None of them is an error or gets an entry in the map.
  const std::string missing = hex(0x7e);
  const std::string not_hex(32, 'z');
  const std::filesystem::path out = folder();
  { std::ofstream(out / ("blob-" + jpeg + ".jpg")) << "an older, longer export of the file"; }

  AttachmentFiles files;
  auto written = write_export_attachments(state(), {png, jpeg, odd, missing, not_hex, "short"}, out, files);
  ASSERT_TRUE(written) << written.error();

  EXPECT_EQ(files, (AttachmentFiles{{png, "blob-" + png + ".png"},
                                    {jpeg, "blob-" + jpeg + ".jpg"},
                                    {odd, "blob-" + odd + ".bin"}}));
  EXPECT_EQ(read_file(out / files[png]), "png bytes");
  // The file that was there before is longer than these ten bytes, so a write that did not
  // truncate it would leave its tail here.
  EXPECT_EQ(read_file(out / files[jpeg]), "jpeg bytes");
  EXPECT_EQ(read_file(out / files[odd]), "odd bytes");
  // Three entries mean that the older file was replaced in place and that the skipped ids left
  // nothing behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 3);
}

TEST_F(ExportTest, AFileErrorEndsTheAttachments) {
  const std::string png = store("png bytes", "image/png");
  AttachmentFiles files;
  auto written = write_export_attachments(state(), {png}, dir_ / "no such folder", files);
  EXPECT_EQ(written.error(), "No such file or directory");
  // A name enters the map only for a file that was written, so no text can link to an attachment
  // that is not there.
  EXPECT_TRUE(files.empty());
}

TEST(ExportWork, AnswersTheNoVaultText) {
  tsl::testing::TempDir dir;
  AppState state(dir / "default.vault", dir / "config.json");
  AttachmentFiles files;
  EXPECT_EQ(collect_export_notes(state).error(), kNoVault);
  EXPECT_EQ(write_export_attachments(state, {hex(1)}, dir.path(), files).error(), kNoVault);
}

}  // namespace
}  // namespace tsl::export_::testing
