/*
 * Drives an import session through its calls on the shared state(): import_pick_source scans a
 * folder and stores the result, import_preview plans from that scan as often as asked, and
 * import_commit or import_cancel ends the session. A pick or commit that fails must leave the
 * earlier session usable, so the tests tend to provoke an error and then preview or commit again.
 * The file dialog is replaced by a callback that returns a fixed answer.
 */
#include "import/session.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "notes/fixture.h"
#include "support/temp_dir.h"

#include "json/record.h"
#include "vault/codecs.h"

namespace tsl::import_ {
namespace {

namespace fs = std::filesystem;
using testing::make_fixture;

// SetUp runs before each test and writes the fixture to "Picked" again, so a test may delete files
// from it.
class SessionTest : public notes::testing::NotesTest {
 protected:
  void SetUp() override {
    install();
    make_fixture(dir_ / "Picked", "obsidian");
  }

  // A dialog that answers the picked folder, counting how often it was shown.
  FolderPicker picker(std::optional<fs::path> answer) {
    // Captures this to count, so the picker must not outlive the test object. An answer of nullopt
    // stands for a dialog that was closed without a choice.
    return [this, answer]() -> Result<std::optional<fs::path>> {
      ++dialogs_;
      return answer;
    };
  }
  Result<ImportPreview> pick(std::string_view format = "obsidian") {
    return import_pick_source(state(), format, picker(dir_ / "Picked"));
  }
  std::string progress() { return json::encode(*import_progress(state())); }
  std::size_t note_count() {
    std::size_t count = 0;
    with_vault([&](vault::Vault& vault) { count = vault::list_notes(vault, ItemKind::Note)->size(); });
    return count;
  }

  int dialogs_ = 0;
};

ImportPlan at_root() {
  ImportPlan plan;
  plan.default_target = RootTarget{};
  return plan;
}

// Format names are case-sensitive: "Plain" is refused where "plain" is accepted, and this happens
// before the picker is called.
TEST_F(SessionTest, ABadFormatOpensNoDialog) {
  EXPECT_EQ(pick("Plain").error(), "Unknown import format: Plain");
  EXPECT_EQ(dialogs_, 0);
  EXPECT_EQ(import_pick_source(state(), "plain", picker(std::nullopt)).error(), "CANCELLED");
  EXPECT_EQ(import_pick_source(state(), "plain", [] {
              return Result<std::optional<fs::path>>(fail("The chosen file is not on this computer"));
            }).error(),
            "The chosen file is not on this computer");
  // Neither the cancelled dialog nor the failed one left a session behind.
  EXPECT_EQ(import_preview(state(), ImportOptions{}).error(), "No import in progress");
}

TEST_F(SessionTest, NothingIsInProgressBeforeAPickOrAfterACancel) {
  EXPECT_EQ(import_preview(state(), ImportOptions{}).error(), "No import in progress");
  EXPECT_EQ(import_commit(state(), at_root()).error(), "No import in progress");
  // Cancelling with no session succeeds, so a caller need not check first.
  EXPECT_TRUE(import_cancel(state()));
  EXPECT_EQ(progress(), R"({"phase":"","done":0,"total":0})");
  ASSERT_TRUE(pick());
  EXPECT_TRUE(import_cancel(state()));
  EXPECT_EQ(import_preview(state(), ImportOptions{}).error(), "No import in progress");
}

TEST_F(SessionTest, PreviewsReuseTheScanAndTheCommitUsesThePlansOptions) {
  auto picked = pick();
  ASSERT_TRUE(picked) << picked.error();
  EXPECT_EQ(picked->source_name, "Picked");
  EXPECT_EQ(picked->counts.notes, 13u);
  // The folder changes after the pick: previews and the commit still work from the scan.
  fs::remove(dir_ / "Picked" / "My Note.md");
  ImportOptions file_titles;
  file_titles.frontmatter_title = false;
  ImportOptions stripped;
  stripped.strip_numeric_prefixes = true;
  auto first = import_preview(state(), file_titles);
  ASSERT_TRUE(first) << first.error();
  // With front-matter titles off the root is named after its file; the next preview leaves them
  // on, and the same root reads "All projects".
  EXPECT_EQ(first->roots[3].title, "Projects");
  auto second = import_preview(state(), stripped);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->roots[3].title, "All projects");
  // Still 13 although "My Note.md" is gone from the disk.
  EXPECT_EQ(second->counts.notes, 13u);

  // The last preview used the other options, so finding "Projects" in the vault proves that the
  // commit plans anew from plan.options and does not reuse the latest preview.
  ImportPlan plan = at_root();
  plan.options = file_titles;
  auto result = import_commit(state(), plan);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->notes, 13u);
  bool found = false;
  with_vault([&](vault::Vault& vault) {
    for (const auto& [id, meta] : *vault::list_notes(vault, ItemKind::Note)) found |= meta.title == "Projects";
  });
  EXPECT_TRUE(found);
  EXPECT_EQ(progress(), R"({"phase":"","done":0,"total":0})");
  // A successful commit ends the session.
  EXPECT_EQ(import_commit(state(), plan).error(), "No import in progress");
}

TEST_F(SessionTest, AFailedCommitKeepsTheSession) {
  put_note(notes::testing::id_of(0x01), notes::testing::note_meta("Inbox"));
  ASSERT_TRUE(pick());
  ImportPlan plan;
  plan.default_target = NoteTarget{notes::testing::hex(0x01)};
  // The target exists when the session starts and its row is deleted before the commit, so the
  // commit itself has to look the target up again.
  with_vault([](vault::Vault& vault) { ASSERT_TRUE(vault.connection().delete_item_row(notes::testing::id_of(0x01))); });
  EXPECT_EQ(import_commit(state(), plan).error(),
            "Destination note " + notes::testing::hex(0x01) + " no longer exists");
  EXPECT_EQ(progress(), R"({"phase":"","done":0,"total":0})");
  // Inbox was deleted above, so zero means that the failed commit left no imported note behind.
  EXPECT_EQ(note_count(), 0u);
  // A second commit works without another pick, because the scan is still held.
  auto again = import_commit(state(), at_root());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(note_count(), 14u);
}

TEST_F(SessionTest, APickWithoutAUsableVaultStoresNothing) {
  ASSERT_TRUE(pick("plain"));
  // Moves the vault out of the state and keeps it in held, so that it can be put back below;
  // together with the lock flag this makes the state look locked.
  std::optional<vault::Vault> held = std::exchange(*lock_named(state().vault).value(), std::nullopt);
  *lock_named(state().lock_state).value() = true;
  EXPECT_EQ(pick("joplin").error(), "Database is locked \u2014 enter its passphrase first");
  // One dialog for each pick: the vault is checked after the dialog has answered, unlike the
  // format, which is checked before.
  EXPECT_EQ(dialogs_, 2);
  // The earlier session stays: its profile still answers.
  *lock_named(state().lock_state).value() = false;
  *lock_named(state().vault).value() = std::move(held);
  auto preview = import_preview(state(), ImportOptions{});
  ASSERT_TRUE(preview) << preview.error();
  // "joplin" here would mean that the refused pick had replaced the session. The hint appears
  // because an Obsidian folder was picked as plain.
  EXPECT_EQ(preview->profile, "plain");
  EXPECT_EQ(preview->hint, "looks_like_obsidian");
}

TEST_F(SessionTest, APickThatCannotScanKeepsTheEarlierSession) {
  ASSERT_TRUE(pick());
  EXPECT_EQ(import_pick_source(state(), "plain", picker(dir_ / "missing")).error(),
            "Cannot read " + (dir_ / "missing").string() + ": No such file or directory");
  // The failed pick asked for "plain", so "obsidian" shows that the format is not stored until the
  // scan has succeeded.
  EXPECT_EQ(import_preview(state(), ImportOptions{})->profile, "obsidian");
}

}  // namespace
}  // namespace tsl::import_
