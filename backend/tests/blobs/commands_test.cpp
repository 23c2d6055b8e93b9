/*
 * Exercises the image and clean-up commands as the page calls them, on an application state with a
 * real vault file. Images enter in two ways: save_image_blob protects them from clean-up for the
 * rest of the run, while the fixture's store does not, and so yields orphans. Preview, delete and
 * sweep are then checked against what is left in the vault. Failures are compared by their exact
 * text.
 */
#include "base/base64.h"
#include "blobs/commands.h"
#include "fixture.h"
#include "json/record.h"

namespace tsl::blobs::testing {
namespace {

constexpr std::string_view kNoVault = "No database is open — pick or create one from the database menu";

using CommandsTest = BlobsTest;

std::string base64_of(std::string_view text) { return base64_encode(bytes_of(text)); }

// The note is written first because saving for a note that does not exist is refused. The first
// byte, 0x89, is not valid UTF-8 on its own, so the content has to travel as bytes.
TEST_F(CommandsTest, SavedImageComesBackWithItsMime) {
  put_note(1, {}, "");
  auto id = save_image_blob(state(), hex_id(1), base64_of("\x89PNG pixels"), "image/png");
  ASSERT_TRUE(id) << id.error();
  auto image = get_image_blob(state(), *id);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(json::encode(*image), R"({"bytesBase64":")" + base64_of("\x89PNG pixels") + R"(","mime":"image/png"})");
}

TEST_F(CommandsTest, SaveRefusesBadInputBeforeStoringAnything) {
  put_note(1, {}, "");
  struct Case {
    std::string note;
    std::string bytes;
    std::string error;
  };
  // One case for each check: the form of the note id, the length of the base64 text, its alphabet,
  // and the note's existence. In "aW*n" the symbol 42 is "*", the third character, hence offset 2.
  // Note 2 was never written, so a well-formed id with good bytes still fails.
  const Case cases[] = {
      {"xyz", base64_of("img"), "item id must be 32 hex characters, got 3"},
      {hex_id(1), "aW1nZ", "Invalid input length: 5"},
      {hex_id(1), "aW*n", "Invalid symbol 42, offset 2."},
      {hex_id(2), base64_of("img"), "Note not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto answer = save_image_blob(state(), c.note, c.bytes, "image/png");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
  }
  // Checked once after all cases: a blob left behind by any one of them would show up here.
  EXPECT_TRUE(stored_blobs().empty());
}

TEST_F(CommandsTest, GetAnswersBlobNotFoundForAMissingItem) {
  auto answer = get_image_blob(state(), hex_id(9));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Blob not found");
}

// A pasted image is linked only once the page saves the note's text; the sweeps of this run keep it.
TEST_F(CommandsTest, SweepSparesImagesSavedInThisRun) {
  put_note(1, {}, "");
  auto pasted = save_image_blob(state(), hex_id(1), base64_of("pasted just now"), "image/png");
  ASSERT_TRUE(pasted) << pasted.error();
  const std::string imported = store("imported, never linked");

  auto swept = with_vault([](vault::Vault& vault) { return sweep_orphaned_blobs(vault); });
  ASSERT_TRUE(swept) << swept.error();
  // Neither blob is linked by note 1. Only the imported one counts as an orphan, because the
  // pasted one came through save_image_blob.
  EXPECT_EQ(*swept, 1u);
  EXPECT_EQ(stored_blobs(), std::set<std::string>{*pasted});
}

TEST_F(CommandsTest, PreviewListsOrphansInByteOrderWithTheirSize) {
  const std::string a = store("12345");
  const std::string b = store("123");
  put_note(1, {store("linked")}, "");
  auto preview = preview_orphaned_blobs(state());
  ASSERT_TRUE(preview) << preview.error();
  // Ids are hashes of the content under a key from the vault, so which of the two sorts first is
  // not known beforehand and is worked out here. The total of 8 is 5 + 3 bytes; the linked blob
  // adds nothing.
  const auto ids = a < b ? std::vector<std::string>{a, b} : std::vector<std::string>{b, a};
  EXPECT_EQ(json::encode(*preview),
            R"({"blob_ids":[")" + ids[0] + R"(",")" + ids[1] + R"("],"count":2,"total_bytes":8})");
  // Previewing deletes nothing: both orphans and the linked blob are still there.
  EXPECT_EQ(stored_blobs().size(), 3u);
}

TEST_F(CommandsTest, DeleteCountsEachRemovedBlobOnce) {
  const std::string orphan = store("orphan");
  put_note(1, {}, "");
  struct Case {
    std::string_view name;
    std::vector<std::string> ids;
    std::int64_t removed;
  };
  // The cases share one vault and run in order. The first removes the orphan, and its repeated id
  // finds nothing the second time, so the count is 1. Ids that name no blob are not errors; they
  // just add 0.
  const Case cases[] = {
      {"the same id twice", {orphan, orphan}, 1},
      {"an id that names nothing", {hex_id(7)}, 0},
      {"a note's id", {hex_id(1)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto removed = delete_content_blobs(state(), c.ids);
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_EQ(*removed, c.removed);
  }
  EXPECT_TRUE(stored_blobs().empty());
  // A note's id is well formed and names an existing item, yet the command must leave items of
  // other kinds alone.
  EXPECT_TRUE(with_vault([](vault::Vault& vault) { return vault.connection().item_exists(id_of(1)).value(); }));

  const std::vector<std::string> bad{"xyz"};
  auto refused = delete_content_blobs(state(), bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "item id must be 32 hex characters, got 3");
}

// The clean-up dialog lists and deletes what the sweep would: a pasted image whose note is not
// saved yet is neither.
TEST_F(CommandsTest, PreviewAndDeleteSpareImagesSavedInThisRun) {
  put_note(1, {}, "");
  auto pasted = save_image_blob(state(), hex_id(1), base64_of("pasted, note not saved"), "image/png");
  ASSERT_TRUE(pasted) << pasted.error();
  const std::string orphan = store("an old orphan");
  auto preview = preview_orphaned_blobs(state());
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(preview->blob_ids, std::vector<std::string>{orphan});
  // Asking for the pasted image by its id does not override its protection: it is passed over
  // without an error and only the orphan is counted.
  const std::vector<std::string> both{*pasted, orphan};
  auto removed = delete_content_blobs(state(), both);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, 1);
  EXPECT_EQ(stored_blobs(), std::set<std::string>{*pasted});
}

// One bad id refuses the whole call before anything is deleted.
TEST_F(CommandsTest, DeleteParsesEveryIdFirst) {
  const std::string orphan = store("orphan");
  const std::vector<std::string> ids{orphan, "xyz"};
  auto refused = delete_content_blobs(state(), ids);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "item id must be 32 hex characters, got 3");
  // The valid id comes first in the list, so deleting while parsing would already have removed
  // this blob.
  EXPECT_EQ(stored_blobs(), std::set<std::string>{orphan});
}

TEST_F(CommandsTest, EveryCommandAnswersTheNoDatabaseTextWithoutAVault) {
  // Empties the slot that the fixture filled, which leaves the state as it is with no database
  // open. The arguments below are well formed, so the missing vault is the only reason to refuse.
  lock_named(state().vault).value()->reset();
  const std::vector<std::string> ids{hex_id(1)};
  EXPECT_EQ(save_image_blob(state(), hex_id(1), base64_of("img"), "image/png").error(), kNoVault);
  EXPECT_EQ(get_image_blob(state(), hex_id(1)).error(), kNoVault);
  EXPECT_EQ(preview_orphaned_blobs(state()).error(), kNoVault);
  EXPECT_EQ(delete_content_blobs(state(), ids).error(), kNoVault);
}

TEST(OrphanedBlobsPreview, IsWrittenWithEveryMemberInOrder) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. The number must be written from the
  // integer, or its last digit would change.
  EXPECT_EQ(json::encode(OrphanedBlobsPreview{{std::string(32, 'a')}, 1, 9007199254740993}),
            R"({"blob_ids":[")" + std::string(32, 'a') + R"("],"count":1,"total_bytes":9007199254740993})");
}

}  // namespace
}  // namespace tsl::blobs::testing
