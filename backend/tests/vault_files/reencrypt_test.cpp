/*
 * Checks re-encrypting the open vault, in place or into a new file, and the removal of the
 * original that a new encrypted file leaves behind. The fixture fills a vault with one item of
 * each kind, and a shared check opens the result to compare it. Re-encrypting into a new file with
 * a passphrase records the old one as superseded; removal then overwrites and deletes it, unless
 * it is the open vault again. Tests close the application's vault before they read its file on
 * their own.
 */
#include <chrono>
#include <fstream>
#include <future>

#include "fixture.h"
#include "json/record.h"

namespace tsl::vault_files::testing {
namespace {

// The first byte, 0x89, is not valid UTF-8 on its own, so the body only survives if it is carried
// as bytes and not as text.
const std::string kImage = "\x89PNG pretend image bytes";

class ReencryptTest : public FilesTest {
 protected:
  // The open vault gets one item of every kind, a blob stored under its content hash, and a
  // view state that must not travel.
  void fill_open_vault() {
    // Needs an open vault, as the optional is read without a check, and holds the lock until the
    // last row is in.
    auto slot = lock_named(state().vault);
    vault::Vault& vault = ***slot;
    put_item(vault, id_of(1), ItemKind::Note, "note", "text");
    put_item(vault, id_of(2), ItemKind::Snapshot, "snapshot", "old text");
    put_item(vault, id_of(3), ItemKind::Tag, "tag", std::nullopt);
    put_item(vault, id_of(4), ItemKind::Template, "template", std::nullopt);
    // The id depends on the vault's addressing key as well as on the content, so the same image in
    // a vault with another key would get another id.
    blob_id_ = crypto::keyed_content_hash(vault.header().addressing_key, bytes_of(kImage));
    put_item(vault, blob_id_, ItemKind::Blob, "blob", kImage);
    auto view = vault::seal_view_state(vault, id_of(1), bytes_of("{}"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(vault.connection().put_view_state_row(*view));
  }

  // Everything carried over, and the blob's id still the hash of its bytes in the new vault.
  void expect_carried(const std::filesystem::path& path, OptionalText passphrase) {
    auto items = items_at(path, passphrase);
    // Compares the whole map, so an item too many fails just like one that is missing.
    EXPECT_EQ(items, (std::map<ItemId, std::string>{{id_of(1), "note"},
                                                   {id_of(2), "snapshot"},
                                                   {id_of(3), "tag"},
                                                   {id_of(4), "template"},
                                                   {blob_id_, "blob"}}));
    auto vault = vault::open_vault(path, passphrase);
    ASSERT_TRUE(vault) << vault.error();
    EXPECT_EQ(vault->encrypted(), passphrase.has_value());
    auto body = vault::load_item_body(*vault, blob_id_);
    ASSERT_TRUE(body && *body);
    EXPECT_EQ((*body)->text(), kImage);
    // blob_id_ was made with the old vault's key. The hash can only match if the new vault's
    // addressing key gives the same result, which is what keeps references to the blob working.
    EXPECT_EQ(crypto::keyed_content_hash(vault->header().addressing_key, (*body)->view()), blob_id_);
    auto view = vault->connection().get_view_state_row(id_of(1));
    ASSERT_TRUE(view);
    // The read succeeds but finds no row: the view state stayed behind.
    EXPECT_FALSE(*view);
  }

  // Finds the working files of a re-encryption by name, a leading dot with ".rekey-" further on.
  // Only the test folder itself is searched, not folders inside it.
  std::vector<std::string> rekey_leftovers() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::string name = entry.path().filename().string();
      if (name.starts_with(".") && name.find(".rekey-") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  ItemId blob_id_;
};

TEST_F(ReencryptTest, InPlaceSealsAndUnsealsKeepingEveryItemAndBlobId) {
  open_current(at("work.vault"));
  fill_open_vault();
  struct Step {
    OptionalText passphrase;
  };
  // The first step turns the plain vault into an encrypted one and the second turns that back, so
  // both directions run on the same items.
  for (const Step& step : {Step{"secret"}, Step{std::nullopt}}) {
    SCOPED_TRACE(step.passphrase.value_or("(none)"));
    auto answer = reencrypt_database(state(), std::nullopt, step.passphrase, std::nullopt);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, path_text(at("work.vault")));
    EXPECT_TRUE(status().vault_open);
    EXPECT_TRUE(rekey_leftovers().empty());
    EXPECT_EQ(mode_of(at("work.vault")), 0600u);
    {
      auto stored = lock_passphrase(state());
      // The remembered passphrase has to follow the file: set after the first step, gone after the
      // second.
      EXPECT_EQ((*stored)->has_value(), step.passphrase.has_value());
    }
    // Close the open vault before reading the file on its own.
    {
      auto slot = lock_named(state().vault);
      (*slot)->reset();
    }
    expect_carried(at("work.vault"), step.passphrase);
    // Opens the vault again, since the next step re-encrypts whatever is open.
    ASSERT_TRUE(switch_database(state(), at("work.vault"), step.passphrase));
  }
}

TEST_F(ReencryptTest, InPlaceWithoutAnOpenVaultAnswersAndLeavesNoFile) {
  make_vault(at("work.vault"), "pw", {1});
  ASSERT_EQ(switch_database(state(), at("work.vault"), std::nullopt).error(), "ENCRYPTED");
  // The application is locked here, yet in place the answer is "No database is open"; with a
  // target file the same state gives the message about the passphrase.
  EXPECT_EQ(reencrypt_database(state(), std::nullopt, "new", std::nullopt).error(), "No database is open");
  EXPECT_TRUE(rekey_leftovers().empty());
}

TEST_F(ReencryptTest, IntoANewFileRecordsTheOriginalAndRemovalShredsIt) {
  make_vault(at("old.vault"), std::nullopt);
  open_current(at("old.vault"));
  fill_open_vault();
  std::ofstream(at("new.vault")) << "a user's file that the copy replaces";
  auto answer = reencrypt_database(state(), at("new.vault"), "secret", "standard");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, path_text(at("new.vault")));
  EXPECT_EQ(configured_path(), path_text(at("new.vault")));
  EXPECT_TRUE(rekey_leftovers().empty());
  auto info = superseded_original_info(state());
  ASSERT_TRUE(info && *info);
  // was_encrypted describes the old file, which was plain, and not the new one.
  EXPECT_EQ(json::encode(**info), fmt::format(R"({{"path":"{}","was_encrypted":false}})", path_text(at("old.vault"))));
  {
    auto slot = lock_named(state().vault);
    (*slot)->reset();
  }
  expect_carried(at("new.vault"), "secret");
  ASSERT_TRUE(switch_database(state(), at("new.vault"), "secret"));

  // Hard links let the test see the zeros written over the removed files.
  // Longer than two chunks of zeros.
  std::ofstream(at("old.vault-journal")) << std::string(150'000, 'j');
  std::filesystem::create_hard_link(at("old.vault"), at("seen.vault"));
  std::filesystem::create_hard_link(at("old.vault-journal"), at("seen-journal"));
  // Taken before the removal, because the name is gone afterwards and the expected number of zeros
  // depends on it.
  std::size_t old_size = std::filesystem::file_size(at("old.vault"));
  ASSERT_TRUE(remove_superseded_original(state()));
  EXPECT_FALSE(path_exists(at("old.vault")));
  EXPECT_FALSE(path_exists(at("old.vault-journal")));
  // The second link keeps the data reachable after old.vault is deleted, so the overwritten bytes
  // can still be read.
  EXPECT_EQ(file_bytes(at("seen.vault")), std::vector<char>(old_size, '\0'));
  EXPECT_EQ(file_bytes(at("seen-journal")), std::vector<char>(150'000, '\0'));
  auto again = superseded_original_info(state());
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  // With no record left there is nothing to do, and that counts as success.
  EXPECT_TRUE(remove_superseded_original(state()));
}

// A write that comes between the copy and the switch to it would land in the original, which the
// removal of the superseded original destroys; it must wait and land in the new file.
TEST_F(ReencryptTest, IntoANewFileKeepsWritersOutUntilTheCopyIsCurrent) {
  make_vault(at("old.vault"), std::nullopt);
  open_current(at("old.vault"));
  std::future<Result<void>> write;
  // The hook runs in the middle of the command, after the copy and before the switch, which is the
  // moment a stray write would do harm.
  state().hooks.stop_sync_listener = [&](AppState&) -> Result<void> {
    // Starts one writer even if the hook runs again. Assigning a second future would wait for the
    // first writer to finish, and that writer may be waiting for a lock this thread holds.
    if (!write.valid()) {
      // Needs its own thread, as the command holds the vault lock on this one and the write has to
      // wait for it.
      write = std::async(std::launch::async, [&] { return write_note(9); });
      // A writer let in now has finished well within this; one kept out is still waiting.
      write.wait_for(std::chrono::milliseconds(500));
    }
    return {};
  };
  auto answer = reencrypt_database(state(), at("new.vault"), "secret", std::nullopt);
  ASSERT_TRUE(answer) << answer.error();
  // Shows that the hook ran at all; get() on an empty future would be an error.
  ASSERT_TRUE(write.valid());
  auto written = write.get();
  ASSERT_TRUE(written) << written.error();
  {
    auto slot = lock_named(state().vault);
    (*slot)->reset();
  }
  EXPECT_EQ(items_at(at("new.vault"), "secret").count(id_of(9)), 1u);
  // Both sides are checked: the note is in the new file, and it never reached the one that would
  // be destroyed.
  EXPECT_EQ(items_at(at("old.vault"), std::nullopt).count(id_of(9)), 0u);
}

TEST_F(ReencryptTest, IntoANewFileWithoutPassphraseForgetsTheOriginal) {
  open_current(at("old.vault"));
  {
    // Plants an older record so that the test can tell clearing it from never having written one.
    // A plain copy must leave no record, neither of old.vault nor of older.vault.
    auto superseded = lock_superseded_original(state());
    **superseded = SupersededOriginal{at("older.vault"), true};
  }
  ASSERT_TRUE(reencrypt_database(state(), at("new.vault"), std::nullopt, std::nullopt));
  auto info = superseded_original_info(state());
  ASSERT_TRUE(info);
  EXPECT_FALSE(*info);
}

TEST_F(ReencryptTest, RefusesTheOpenVaultUnderAnyNameAndChangesNothing) {
  open_current(at("work.vault"));
  fill_open_vault();
  std::filesystem::create_symlink(at("work.vault"), at("link.vault"));
  std::filesystem::create_hard_link(at("work.vault"), at("hard.vault"));
  // The same file under its own path, through a symbolic link and through a hard link. The last
  // has a different path even when links are resolved, so only the identity of the file gives it
  // away.
  for (const char* target : {"work.vault", "link.vault", "hard.vault"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(reencrypt_database(state(), at(target), "x", std::nullopt).error(),
              "Choose a different file than the one currently open");
  }
  EXPECT_EQ(integrity_of(at("work.vault")), "ok");
  EXPECT_TRUE(std::filesystem::is_symlink(at("link.vault")));
  // The refusal must leave the vault open and usable, not just intact on the disk.
  EXPECT_EQ(write_note(7).has_value(), true);
}

TEST_F(ReencryptTest, IntoANewFileWithNoVaultOpenDeletesNothing) {
  make_vault(at("work.vault"), "pw");
  ASSERT_EQ(switch_database(state(), at("work.vault"), std::nullopt).error(), "ENCRYPTED");
  // A file that would be replaced on success has to survive a failure; "precious" is the 8 bytes
  // counted below.
  std::ofstream(at("keep.txt")) << "precious";
  EXPECT_EQ(reencrypt_database(state(), at("keep.txt"), "x", std::nullopt).error(),
            "Database is locked \u2014 enter its passphrase first");
  EXPECT_EQ(file_bytes(at("keep.txt")).size(), 8u);
  EXPECT_TRUE(rekey_leftovers().empty());
}

TEST_F(ReencryptTest, RemovalRefusesTheCurrentVaultAndForgetsTheRecord) {
  open_current(at("old.vault"));
  // Records old.vault as superseded; switching back to it below makes that record point at the
  // open vault.
  ASSERT_TRUE(reencrypt_database(state(), at("new.vault"), "secret", std::nullopt));
  ASSERT_TRUE(switch_database(state(), at("old.vault"), std::nullopt));
  EXPECT_EQ(remove_superseded_original(state()).error(), "That file is the open vault now, so it was not removed");
  // The refusal also drops the record, so a later call cannot remove the file once another vault
  // is open.
  EXPECT_FALSE(*superseded_original_info(state()));
  EXPECT_EQ(integrity_of(at("old.vault")), "ok");

  // Another name of the open file is the open file too.
  std::filesystem::create_hard_link(at("old.vault"), at("alias.vault"));
  {
    // Planted by hand, because the commands would record the vault under the path it was opened
    // with and not under this alias.
    auto superseded = lock_superseded_original(state());
    **superseded = SupersededOriginal{at("alias.vault"), false};
  }
  EXPECT_EQ(remove_superseded_original(state()).error(), "That file is the open vault now, so it was not removed");
  EXPECT_EQ(integrity_of(at("old.vault")), "ok");
}

TEST(ShredAndRemove, RemovesOnlyRegularFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  std::ofstream(dir / "target") << "keep me";
  std::filesystem::create_symlink(dir / "target", dir / "link");
  struct Case {
    std::string_view name;
    std::string_view error;
  };
  // A missing file counts as removed already. The link is judged as a link and not by its target,
  // which is a regular file and must keep its 7 bytes.
  constexpr Case kCases[] = {
      {"missing", ""},
      {"folder", "Not a regular file, so it was not removed"},
      {"link", "Not a regular file, so it was not removed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto answer = shred_and_remove(dir / c.name);
    EXPECT_EQ(answer ? "" : answer.error(), c.error);
  }
  EXPECT_EQ(file_bytes(dir / "target").size(), 7u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

}  // namespace
}  // namespace tsl::vault_files::testing
