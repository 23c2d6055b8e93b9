/*
 * Saves note text through update_note and write_note_text and reads back what each save left
 * behind: text, metadata, checkpoints in the history, and the merge bases kept for paired devices.
 * The fixture stores note 2 under note 1, so a checkpoint has a parent and a breadcrumb to record.
 * The boolean a save answers tells whether a checkpoint was taken, not whether the text was
 * written. Which notes already have one is remembered in a set in the application state, so the
 * order of saves within a test matters. The last tests check the wording and the placing of the
 * seeded "Vault Details" note.
 */
#include "notes/text_updates.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/field_checks.h"
#include "notes/fixture.h"
#include "notes/note_records.h"
#include "notes/peers.h"
#include "notes/snapshots.h"
#include "notes/vault_details.h"
#include "state/vault_gate.h"
#include "vault_files/files.h"

namespace tsl::notes::testing {
namespace {

// The update time that note_meta gives; a stored time other than this shows that a save stamped
// the note.
constexpr std::string_view kStamp = "2024-05-01T10:00:00Z";

class TextUpdatesTest : public NotesTest {
 protected:
  void SetUp() override {
    install();
    put_note(id_of(1), note_meta("Parent"), "parent text");
    put_note(id_of(2), note_meta("Title", hex(1)), "old text");
  }

  // ASSERT_TRUE leaves only the lambda, so a failed listing is reported and the caller gets an
  // empty list.
  vault::ItemList<SnapshotMeta> history(std::uint8_t n) {
    vault::ItemList<SnapshotMeta> out;
    with_vault([&](vault::Vault& vault) {
      auto listed = history_snapshots(vault, hex(n));
      ASSERT_TRUE(listed) << listed.error();
      out = *listed;
    });
    return out;
  }

  // Two layers are unwrapped, the result of the call and the optional note; if either is empty the
  // failure is recorded and the text is "".
  std::string text_of(const ItemId& id) {
    auto note = on_open_vault(state(), load_note_record, id);
    EXPECT_TRUE(note && *note);
    return note && *note ? (*note)->content : std::string();
  }

  std::string snapshot_text(const ItemId& snapshot) {
    std::string text;
    with_vault([&](vault::Vault& vault) { text = vault::load_note_body(vault, snapshot).value().value_or(""); });
    return text;
  }

  // True only if the save succeeded and took a checkpoint. An error is recorded here as a failure,
  // so a caller expecting false cannot mistake a refused save for one without a checkpoint.
  bool save(std::uint8_t n, std::string_view title, std::string_view text) {
    auto saved = update_note(state(), id_of(n), title, text);
    EXPECT_TRUE(saved) << saved.error();
    return saved && *saved;
  }
};

TEST_F(TextUpdatesTest, AnUnchangedSaveAnswersFalseAndWritesNothing) {
  // A device is paired first because bases are kept per device; without one, the missing base
  // checked below would prove nothing.
  with_vault([](vault::Vault& vault) { pair_device(vault, 1); });
  EXPECT_FALSE(save(2, "Title", "old text"));
  EXPECT_EQ(stored_meta(id_of(2)), note_meta("Title", hex(1)));
  EXPECT_TRUE(history(2).empty());
  with_vault([](vault::Vault& vault) { EXPECT_FALSE(base_of(vault, id_of(2), 1)); });
  // Nothing was taken, so the next changing save still takes the checkpoint.
  EXPECT_TRUE(save(2, "Title", "new text"));
}

TEST_F(TextUpdatesTest, TheFirstChangingSaveKeepsTheStoredVersionInACheckpoint) {
  EXPECT_TRUE(save(2, "New title", "new text"));
  // The text is stored although the answer is false, because the note already has its checkpoint.
  EXPECT_FALSE(save(2, "New title", "newer text"));
  EXPECT_TRUE(save(1, "Parent", "changed"));  // another note has its own checkpoint

  const auto snapshots = history(2);
  ASSERT_EQ(snapshots.size(), 1u);
  const SnapshotMeta& checkpoint = snapshots[0].second;
  EXPECT_EQ(checkpoint.kind, SnapshotKind::Automatic);
  EXPECT_FALSE(checkpoint.label);
  // The checkpoint holds the version from before the save, so the title is "Title" and not "New
  // title".
  EXPECT_EQ(checkpoint.note_title, "Title");
  EXPECT_EQ(checkpoint.parent, hex(1));
  EXPECT_EQ(checkpoint.parent_breadcrumb, "Parent");
  EXPECT_EQ(snapshot_text(snapshots[0].first), "old text");

  EXPECT_EQ(text_of(id_of(2)), "newer text");
  const NoteMeta meta = stored_meta(id_of(2));
  EXPECT_EQ(meta.title, "New title");
  EXPECT_NE(meta.updated, kStamp);
  // With the two changed members put back, comparing the whole record catches a save that alters
  // anything else.
  NoteMeta rest = meta;  // every other member as it was stored
  rest.title = "Title";
  rest.updated = kStamp;
  EXPECT_EQ(rest, note_meta("Title", hex(1)));
}

TEST_F(TextUpdatesTest, ADifferentlyCasedIdIsTheSameNoteInTheCheckpointSet) {
  std::string upper = hex(0xAB);
  // The cast matters: std::toupper is undefined for a negative char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  put_note(id_of(0xAB), note_meta("Cased"), "text");
  auto saved = update_note(state(), parse_item_id(upper).value(), "Cased", "one");
  ASSERT_TRUE(saved && *saved);
  // The first save used the upper-case spelling and this one the lower-case. Both parse to one id,
  // so no second checkpoint is due.
  EXPECT_FALSE(update_note(state(), parse_item_id(hex(0xAB)).value(), "Cased", "two").value());
  EXPECT_EQ(history(0xAB).size(), 1u);
  // The set holds lower-case hex text whichever spelling the caller sent, so one note cannot enter
  // it twice.
  EXPECT_EQ(*lock_auto_checkpoints(state()).value(), (std::set<std::string>{hex(0xAB)}));
}

TEST_F(TextUpdatesTest, ACheckpointIsDueAgainAfterTheVaultIsInstalledOrTheSwitchTurnedOn) {
  EXPECT_TRUE(save(2, "Title", "one"));
  EXPECT_FALSE(save(2, "Title", "two"));

  auto reopened = vault::open_vault(dir_ / "notes.vault", std::nullopt);
  ASSERT_TRUE(reopened) << reopened.error();
  // Installing a vault empties the checkpoint set, even though this is the same file opened again.
  auto installed = vault_files::install_vault(state(), std::move(*reopened), dir_ / "notes.vault", std::nullopt);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_TRUE(save(2, "Title", "three"));
  EXPECT_FALSE(save(2, "Title", "four"));

  // The switch was on already, as the checkpoints above show; turning it on once more still makes
  // the next one due.
  ASSERT_TRUE(set_note_auto_checkpoint_enabled(state(), id_of(2), true));
  EXPECT_TRUE(save(2, "Title", "five"));
  // Taken at "one", "three" and "five"; the saves of "two" and "four" each followed a checkpoint
  // and added none.
  EXPECT_EQ(history(2).size(), 3u);
}

TEST_F(TextUpdatesTest, ANoteWithCheckpointsOffNeverGetsOne) {
  NoteMeta meta = note_meta("Off");
  meta.auto_checkpoint = false;
  put_note(id_of(3), meta, "text");
  EXPECT_FALSE(save(3, "Off", "changed"));
  EXPECT_TRUE(history(3).empty());
  EXPECT_EQ(text_of(id_of(3)), "changed");
  // The note is not entered in the set either, so the set lists only notes that really got a
  // checkpoint.
  EXPECT_TRUE(lock_auto_checkpoints(state()).value()->empty());
}

TEST_F(TextUpdatesTest, AChangedTitleAloneCountsAsAChange) {
  with_vault([](vault::Vault& vault) { pair_device(vault, 1); });
  EXPECT_TRUE(save(2, "Renamed", "old text"));
  EXPECT_EQ(stored_meta(id_of(2)).title, "Renamed");
  EXPECT_NE(stored_meta(id_of(2)).updated, kStamp);
  // The text is the same before and after, yet the old title is kept both in the checkpoint and in
  // the base.
  EXPECT_EQ(history(2).at(0).second.note_title, "Title");
  with_vault([](vault::Vault& vault) {
    EXPECT_EQ(base_of(vault, id_of(2), 1), (sync_store::BaseRecord{1, "Title", "old text"}));
  });
}

TEST_F(TextUpdatesTest, BasesHoldTheStoredVersionOncePerDevice) {
  with_vault([](vault::Vault& vault) {
    pair_device(vault, 1);
    pair_device(vault, 2);
  });
  EXPECT_TRUE(save(2, "Title", "first change"));
  // A second change must not replace the bases: they keep what was stored before the first one,
  // for both devices alike.
  EXPECT_FALSE(save(2, "Later", "second change"));
  with_vault([](vault::Vault& vault) {
    for (std::uint8_t peer : {1, 2}) {
      SCOPED_TRACE(peer);
      EXPECT_EQ(base_of(vault, id_of(2), peer), (sync_store::BaseRecord{1, "Title", "old text"}));
    }
  });
}

TEST_F(TextUpdatesTest, TheBlobsListFollowsTheLinksOfTheText) {
  const std::string a(32, 'a');
  const std::string b = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string text;
    std::vector<std::string> blobs;
  };
  // In the first case b is linked three times and a once, and each is listed once. The last case
  // holds runs of 31 and 33 digits and one in capitals, none of which counts as a link, so the
  // list from the case before is emptied.
  const Case cases[] = {
      {"tsl-blob:" + b + " ![](tsl-blob:" + a + ") tsl-blob:" + b + "\ntsl-blob:" + b, {b, a}},
      {"only tsl-blob:" + a + " now", {a}},
      {"tsl-blob:" + std::string(31, 'a') + " tsl-blob:" + std::string(33, 'a') + " tsl-blob:" + std::string(32, 'A'),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Only success is asserted. The first case takes the checkpoint and answers true, the later
    // ones answer false.
    ASSERT_TRUE(update_note(state(), id_of(2), "Title", c.text));
    EXPECT_EQ(stored_meta(id_of(2)).blobs, c.blobs);
  }
}

TEST_F(TextUpdatesTest, ASaveThatCannotTakeItsCheckpointChangesNothing) {
  // The note is its own parent, so the walk up for the breadcrumb would never reach a root. The
  // checkpoint fails, and with it the whole save.
  put_note(id_of(3), note_meta("Loop", hex(3)), "text");
  EXPECT_EQ(update_note(state(), id_of(3), "Loop", "changed").error(),
            "Cannot checkpoint a note with a circular parent chain");
  EXPECT_EQ(text_of(id_of(3)), "text");
  // The note must not count as checkpointed after the failure, or a later save would skip the
  // checkpoint it still needs.
  EXPECT_TRUE(lock_auto_checkpoints(state()).value()->empty());
}

TEST_F(TextUpdatesTest, ASavePastTheNoteSizeLimitIsRefusedAndChangesNothing) {
  put_note(id_of(3), note_meta("Big"), "text");
  // The title counts towards the limit: "Big" takes 3 bytes, so this text fills the note exactly
  // and one more byte is refused. The message shows 32 MiB twice because a single byte over is
  // lost in whole MiB.
  const std::string at_limit(kMaxNoteBytes - 3, 'x');
  ASSERT_TRUE(update_note(state(), id_of(3), "Big", at_limit));
  EXPECT_EQ(update_note(state(), id_of(3), "Big", at_limit + "x").error(),
            "Note is too large (32 MiB); the limit is 32 MiB");
  EXPECT_EQ(text_of(id_of(3)), at_limit);
}

TEST_F(TextUpdatesTest, SavesAnswerNotFoundAndTheNoVaultText) {
  EXPECT_EQ(update_note(state(), id_of(9), "x", "y").error(), "Note not found");
  AppState empty(dir_ / "other.vault", dir_ / "other.json");
  EXPECT_EQ(update_note(empty, id_of(2), "x", "y").error(), kNoVault);
}

TEST_F(TextUpdatesTest, WriteNoteTextTakesNoCheckpoint) {
  with_vault([](vault::Vault& vault) {
    // This lower-level write still rebuilds the blobs list from the text; what it leaves out is
    // the checkpoint and the entry in the set.
    ASSERT_TRUE(write_note_text(vault, id_of(2), "Title", "written tsl-blob:" + std::string(32, 'c')));
    EXPECT_EQ(write_note_text(vault, id_of(9), "x", "y").error(), "Note not found");
  });
  EXPECT_TRUE(history(2).empty());
  EXPECT_EQ(stored_meta(id_of(2)).blobs, (std::vector<std::string>{std::string(32, 'c')}));
  EXPECT_TRUE(lock_auto_checkpoints(state()).value()->empty());
  EXPECT_TRUE(save(2, "Title", "saved"));  // the editor's first save still takes one
}

// A paired device's version written while the page held the note open: the page's next save of
// that note was typed over the older text, so it is held back as while the run holds the vault,
// until the page has read the note again; other notes and the system's own writes hold nothing.
TEST_F(TextUpdatesTest, ASaveOfANoteASyncReplacedWaitsForThePageToReadIt) {
  put_note(id_of(3), note_meta("Other"), "other text");
  struct Case {
    const char* name;
    std::optional<std::uint8_t> from;  // the paired device whose version is written, none for seeding
    std::string_view written;
    bool held;  // the first save is held back
    std::function<void(vault::Vault&)> read;  // the page's read before its second save
    bool held_after_read;
  };
  const auto read_all = [](vault::Vault& vault) { ASSERT_TRUE(page_reads_all_notes(vault)); };
  const auto read_it = [](vault::Vault& vault) { ASSERT_TRUE(page_reads_note(vault, id_of(2))); };
  const auto read_other = [](vault::Vault& vault) { ASSERT_TRUE(page_reads_note(vault, id_of(3))); };
  const auto read_nothing = [](vault::Vault&) {};
  // The cases share one vault and their order counts: the fourth writes "theirs 3" again, which is
  // equal to the stored text only because the third case left it there.
  const Case cases[] = {
      {"the list read", 1, "theirs 1", true, read_all, false},
      {"the note read", 1, "theirs 2", true, read_it, false},
      {"another note read", 1, "theirs 3", true, read_other, true},
      {"a version equal to the stored one", 1, "theirs 3", false, read_nothing, false},
      {"the system's own write", std::nullopt, "seeded", false, read_nothing, false},
  };
  with_vault([](vault::Vault& vault) { pair_device(vault, 1); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_vault([&](vault::Vault& vault) {
      std::optional<PeerId> from;
      if (c.from) from = peer_of(*c.from);
      // Naming a device is what marks the note as replaced under the page. Without one, as in the
      // seeding case, the next save goes through.
      ASSERT_TRUE(write_note_text(vault, id_of(2), "Title", c.written, from));
    });
    if (c.held) {
      EXPECT_EQ(update_note(state(), id_of(2), "Title", "mine").error(), kSyncRunningMessage);
    }
    with_vault(c.read);
    auto saved = update_note(state(), id_of(2), "Title", "mine");
    if (c.held_after_read) {
      EXPECT_EQ(saved.error(), kSyncRunningMessage);
      // The refused save left the device's version in place. Reading note 2 itself then lifts the
      // hold, which the closing save of this round needs.
      EXPECT_EQ(text_of(id_of(2)), c.written);
      with_vault(read_it);
    } else {
      EXPECT_TRUE(saved) << saved.error();
      EXPECT_EQ(text_of(id_of(2)), "mine");
    }
    // Puts the written text back in place of "mine", so that the next case starts from it.
    ASSERT_TRUE(update_note(state(), id_of(2), "Title", std::string(c.written)));
  }
}

// --- the "Vault Details" note ------------------------------------------------------------------

constexpr std::string_view kVaultDetails =
    "Created 2025-03-04, on host-7.\n"
    "\n"
    "**This vault is currently plaintext (\"Simple\" mode).** Anyone with the file can read it \xE2\x80\x94 "
    "no passphrase protects it yet. Encrypting is one click away, in this toolbar's database menu. Even "
    "encrypted, some things about a vault stay visible without the passphrase \xE2\x80\x94 sizes, counts, "
    "timing. See Help \xE2\x86\x92 **What your vault file reveals** for exactly what that is and isn't.\n"
    "\n"
    "**Want this vault on more than one device?** Don't just copy the file around \xE2\x80\x94 pairing "
    "keeps them in sync instead of forking two copies. Open Sync from the toolbar to pair a device.\n"
    "\n"
    "**Desktop and mobile handle files differently.** See Help \xE2\x86\x92 **Database switcher** for what "
    "Open/Save As/Encrypt actually do on each platform \xE2\x80\x94 they're not quite the same operation "
    "everywhere.\n"
    "\n"
    "This is an ordinary note \xE2\x80\x94 edit it, delete it, whatever you like. Nothing else depends on it.";

// The expected text is spelled out in full, with other than ASCII characters as UTF-8 bytes, so
// any change of wording shows here. Only the date and the host name are passed in.
TEST(VaultDetailsText, IsTheFiveParagraphsByteForByte) {
  EXPECT_EQ(vault_details_text("2025-03-04", "host-7"), kVaultDetails);
}

TEST_F(TextUpdatesTest, SeedingAddsTheVaultDetailsNoteLastAmongTheRoots) {
  // With a root at 4, the seeded note must get 5.
  put_note(id_of(3), note_meta("Other root", std::nullopt, 4));
  with_vault([&](vault::Vault& vault) {
    auto seeded = seed_vault_details_note(vault, "2025-03-04");
    ASSERT_TRUE(seeded) << seeded.error();
  });
  // The array starts zeroed and gethostname is told of one byte less, so the name ends in a zero
  // even if it was cut short.
  std::array<char, HOST_NAME_MAX + 1> host{};
  ASSERT_EQ(gethostname(host.data(), host.size() - 1), 0);

  auto notes = on_open_vault(state(), list_all_notes);
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), 4u);
  const Note& details = notes->back();
  EXPECT_EQ(details.title, "Vault Details");
  EXPECT_FALSE(details.parent_id);
  EXPECT_EQ(details.sort_order, 5);
  EXPECT_TRUE(details.auto_checkpoint_enabled);
  EXPECT_EQ(details.content, vault_details_text("2025-03-04", host.data()));
  // The line above builds its expectation with the function under test, so the opening words are
  // also checked literally.
  EXPECT_TRUE(details.content.starts_with("Created 2025-03-04, on "));
  with_vault(
      [](vault::Vault& vault) { EXPECT_TRUE(vault::list_snapshots(vault, ItemKind::Snapshot).value().empty()); });
}

}  // namespace
}  // namespace tsl::notes::testing
