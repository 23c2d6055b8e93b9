/*
 * Drives the commands that switch to, try and create vault files, working on files in a temporary
 * folder, and checks the answer, the reported status and the path the configuration names
 * afterwards. One table runs the switching cases with the files put back between rows. The tests
 * after it cover what needs more state: the connection handle, the remembered passphrase, an open
 * that failed, and hooks that count or fail. A test that locks a part of the state and then runs a
 * command drops the lock first, by ending an inner block, because the command works on the same
 * state.
 */
#include <fstream>
#include <regex>

#include "base/clock.h"
#include "base/log.h"
#include "fixture.h"
#include "json/record.h"

namespace tsl::vault_files::testing {
namespace {

// The two differ in what a refusal leaves behind. Refused on enc.vault, Switch leaves the
// application locked with enc.vault configured, while TrySwitch leaves a.vault open and
// configured.
enum class Command { Switch, TrySwitch };

struct SwitchCase {
  std::string_view name;
  Command command;
  std::string_view target;  // a.vault (current, plain), enc.vault ("pw"), empty.vault, junk.vault, missing.vault
  // No passphrase and a wrong one are separate rows, though both must answer ENCRYPTED.
  OptionalText passphrase;
  std::string_view error;  // empty: answers the target's path
  // In this table exactly one of locked and vault_open is true in each row; neither being true is
  // tested further down, with a vault closed by hand.
  bool locked;
  bool vault_open;
  std::string_view configured;  // the file the configuration names afterwards
};

constexpr SwitchCase kSwitchCases[] = {
    {"switch, encrypted, no passphrase", Command::Switch, "enc.vault", std::nullopt, "ENCRYPTED", true, false,
     "enc.vault"},
    {"switch, encrypted, wrong passphrase", Command::Switch, "enc.vault", "nope", "ENCRYPTED", true, false,
     "enc.vault"},
    {"switch, encrypted, right passphrase", Command::Switch, "enc.vault", "pw", "", false, true, "enc.vault"},
    {"switch, missing file is created", Command::Switch, "missing.vault", std::nullopt, "", false, true,
     "missing.vault"},
    {"switch, empty file becomes a vault", Command::Switch, "empty.vault", std::nullopt, "", false, true,
     "empty.vault"},
    {"switch, not a vault", Command::Switch, "junk.vault", std::nullopt, "junk.vault is not a Tessaline vault.",
     false, true, "a.vault"},
    {"switch, current path", Command::Switch, "a.vault", std::nullopt, "", false, true, "a.vault"},
    {"try, encrypted, no passphrase", Command::TrySwitch, "enc.vault", std::nullopt, "ENCRYPTED", false, true,
     "a.vault"},
    {"try, encrypted, wrong passphrase", Command::TrySwitch, "enc.vault", "nope", "ENCRYPTED", false, true,
     "a.vault"},
    {"try, encrypted, right passphrase", Command::TrySwitch, "enc.vault", "pw", "", false, true, "enc.vault"},
    {"try, missing file", Command::TrySwitch, "missing.vault", std::nullopt,
     "That vault's file is no longer where it was", false, true, "a.vault"},
    {"try, current path", Command::TrySwitch, "a.vault", std::nullopt, "", false, true, "a.vault"},
};

class SwitchTest : public FilesTest {
 protected:
  // Also between table rows: back to a.vault open, the other files as they started.
  void SetUp() override {
    // a.vault is not removed first, so from the second run on this has to accept the existing file
    // and store note 1 again.
    make_vault(at("a.vault"), std::nullopt, {1});
    // Comes before the removals so that the file the last row left open is let go before it is
    // deleted.
    open_current(at("a.vault"));
    // missing.vault is in the list because a Switch row creates it; removing a name that is not
    // there does nothing.
    for (const char* name : {"enc.vault", "empty.vault", "junk.vault", "missing.vault"}) {
      std::filesystem::remove(at(name));
    }
    make_vault(at("enc.vault"), "pw", {2});
    std::ofstream(at("empty.vault")).flush();
    // The file must hold something: with zero bytes it would take the path of empty.vault and
    // become a vault.
    std::ofstream(at("junk.vault")) << "not a database at all, just some text that is long enough";
  }
};

TEST_F(SwitchTest, MovesBetweenOpenLockedAndUnchangedStates) {
  for (const auto& c : kSwitchCases) {
    SCOPED_TRACE(c.name);
    // The framework calls SetUp only once, before the test body, so each row calls it again;
    // without this a row would start from the vault the row before it left open.
    SetUp();
    std::filesystem::path target = at(c.target);
    auto answer = c.command == Command::Switch ? switch_database(state(), target, c.passphrase)
                                               : try_switch_database(state(), target, c.passphrase);
    if (c.error.empty()) {
      // A failed ASSERT ends the whole test, so the rows after it do not run; the trace above
      // names the row that stopped it.
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(*answer, path_text(target));
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), c.error);
    }
    DbStatus now = status();
    EXPECT_EQ(now.locked, c.locked);
    EXPECT_EQ(now.vault_open, c.vault_open);
    EXPECT_EQ(configured_path(), path_text(at(c.configured)));
    // Only the Switch row for missing.vault may bring that file into being. For the TrySwitch row
    // on the same name the right side is false, so a refused try must not leave an empty file.
    EXPECT_EQ(path_exists(at("missing.vault")), c.target == "missing.vault" && c.command == Command::Switch);
  }
}

// An unchanged connection handle is the sign that the command kept the open vault and did not
// close and reopen it.
TEST_F(SwitchTest, SwitchingToTheCurrentOpenPathKeepsTheSameVault) {
  sqlite3* before = nullptr;
  {
    auto slot = lock_named(state().vault);
    // The layers are the result of locking, the guard and the optional vault: one star gives the
    // guard, two the optional, three the vault itself.
    before = (**slot)->connection().handle();
  }
  // The "." and the trailing slash make the text differ from the configured path while its
  // components stay the same, so a plain string comparison would not see the current vault here.
  ASSERT_TRUE(switch_database(state(), dir_.path() / "." / "a.vault/", std::nullopt));
  auto slot = lock_named(state().vault);
  EXPECT_EQ((**slot)->connection().handle(), before);
}

// The refused first switch has already made enc.vault the configured path, so the second one names
// the current path and must still open it.
TEST_F(SwitchTest, LockedVaultOpensWhenSwitchedToAgainWithItsPassphrase) {
  EXPECT_EQ(switch_database(state(), at("enc.vault"), std::nullopt).error(), "ENCRYPTED");
  EXPECT_EQ(no_database_message(state()), "Database is locked \u2014 enter its passphrase first");
  ASSERT_TRUE(switch_database(state(), at("enc.vault"), "pw"));
  DbStatus now = status();
  EXPECT_FALSE(now.locked);
  EXPECT_TRUE(now.vault_open);
  // The passphrase that opened the vault is kept in the state; the ASSERT makes sure there is one
  // before it is read.
  auto stored = lock_passphrase(state());
  ASSERT_TRUE(**stored);
  EXPECT_EQ((**stored)->view(), "pw");
}

// After a failed open nothing is open; switching to the same path must try again, not answer
// success with nothing behind it.
TEST_F(SwitchTest, SwitchingToTheCurrentPathOpensItWhenNoVaultIsOpen) {
  {
    // Closes the vault without a command, so the configuration still names a.vault although
    // nothing is open.
    auto slot = lock_named(state().vault);
    (*slot)->reset();
  }
  {
    // Planted by hand in place of an open that failed at start; the status must report this text
    // until an open succeeds.
    auto error = lock_boot_open_error(state());
    **error = "disk on fire";
  }
  EXPECT_EQ(status().open_error, "disk on fire");
  EXPECT_EQ(json::encode(status()), R"({"locked":false,"vaultOpen":false,"openError":"disk on fire"})");
  ASSERT_TRUE(switch_database(state(), at("a.vault"), std::nullopt));
  DbStatus now = status();
  EXPECT_TRUE(now.vault_open);
  // A successful open has to clear the old error, or the status would show an open vault together
  // with a failure.
  EXPECT_EQ(now.open_error, std::nullopt);
}

// The current path alone is no reason for a try to answer early; a vault must also be open behind
// it.
TEST_F(SwitchTest, TrySwitchingToTheCurrentPathOpensItWhenNoVaultIsOpen) {
  {
    auto slot = lock_named(state().vault);
    (*slot)->reset();
  }
  auto answer = try_switch_database(state(), at("a.vault"), std::nullopt);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, path_text(at("a.vault")));
  EXPECT_TRUE(status().vault_open);
}

// A try checks the passphrase before it stops the listener, so a wrong one leaves the count at 0.
// A switch to junk.vault stops the listener first and fails afterwards, which brings the count to
// 1.
TEST_F(SwitchTest, ListenerStopsOnlyWhenTheSwitchGetsThatFar) {
  int stops = 0;
  state().hooks.stop_sync_listener = [&](AppState&) -> Result<void> {
    ++stops;
    return {};
  };
  EXPECT_FALSE(try_switch_database(state(), at("enc.vault"), "nope"));
  EXPECT_EQ(stops, 0);
  EXPECT_FALSE(switch_database(state(), at("junk.vault"), std::nullopt));
  EXPECT_EQ(stops, 1);
  // With the right passphrase the try gets as far as the hook. The hook's failure then becomes the
  // answer, and the configuration must still name a.vault.
  state().hooks.stop_sync_listener = [](AppState&) -> Result<void> { return fail("Failed to acquire sync-listening lock"); };
  EXPECT_EQ(try_switch_database(state(), at("enc.vault"), "pw").error(), "Failed to acquire sync-listening lock");
  EXPECT_EQ(configured_path(), path_text(at("a.vault")));
}

TEST(NoDatabaseMessage, SyncComesBeforeLockedComesBeforeNone) {
  struct Case {
    bool syncing;
    bool locked;
    std::string_view text;
  };
  // The rows are all four combinations of the two flags. With both set the sync text wins, so
  // locked only matters once no sync is running.
  constexpr Case kCases[] = {
      {true, true, "A sync is running \u2014 it will finish in a moment"},
      {true, false, "A sync is running \u2014 it will finish in a moment"},
      {false, true, "Database is locked \u2014 enter its passphrase first"},
      {false, false, "No database is open \u2014 pick or create one from the database menu"},
  };
  for (const auto& c : kCases) {
    // Each row has a state of its own, so no flag carries over; the paths need not exist, as only
    // the flags are under test.
    AppState state("/nowhere/tessaline.vault", "/nowhere/config.json");
    **lock_named(state.sync_reconciling) = c.syncing;
    **lock_named(state.lock_state) = c.locked;
    EXPECT_EQ(no_database_message(state), c.text);
  }
}

// Compares the encoded text, so a renamed field or a changed order fails as well as a changed
// value.
TEST(AppFeatures, AreFixed) {
  EXPECT_EQ(json::encode(app_features()), R"({"importExport":true,"vaultFileOps":false})");
}

// Has no SetUp of its own, so its tests start with no vault open unless they open one.
class CreateTest : public FilesTest {};

TEST_F(CreateTest, NamesTheFileInVaultsAfterTheCleanedName) {
  struct Case {
    std::string_view name;
    std::string_view file_pattern;
  };
  // "Work: 2024" turns into "Work_ 2024": the colon is replaced and the inner space stays. Outer
  // spaces are trimmed, and a name of nothing but spaces falls back to "vault-" and a number,
  // hence the digit pattern.
  constexpr Case kCases[] = {
      {"Work: 2024", R"(Work_ 2024\.vault)"},
      {"  Ünïcode-ok_ ", R"(Ünïcode-ok_\.vault)"},
      {"   ", R"(vault-[0-9]+\.vault)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // With no target path given, the command picks the place itself, under the vaults folder of
    // the data folder.
    auto answer = create_new_vault(state(), c.name, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(answer) << answer.error();
    std::filesystem::path made(*answer);
    EXPECT_EQ(made.parent_path(), data_dir_ / "vaults");
    EXPECT_TRUE(std::regex_match(made.filename().string(), std::regex(std::string(c.file_pattern))))
        << made.filename();
    // Only the owner may read or write the vault, and only the owner may enter its folder.
    EXPECT_EQ(mode_of(made), 0600u);
    EXPECT_EQ(mode_of(made.parent_path()), 0700u);
    EXPECT_EQ(configured_path(), *answer);
    EXPECT_TRUE(status().vault_open);
  }
}

// Creating never replaces a file at the target, unlike reencrypt_database, which does. The 4 bytes
// checked below are the untouched "mine".
TEST_F(CreateTest, ExistingTargetIsAConflictAndNothingChanges) {
  make_vault(at("a.vault"), std::nullopt, {1});
  open_current(at("a.vault"));
  std::ofstream(at("taken.vault")) << "mine";
  EXPECT_EQ(create_new_vault(state(), "x", at("taken.vault"), std::nullopt, std::nullopt).error(),
            "VAULT_NAME_CONFLICT");
  EXPECT_EQ(file_bytes(at("taken.vault")).size(), 4u);
  EXPECT_EQ(configured_path(), path_text(at("a.vault")));
}

TEST_F(CreateTest, SeedsTheNewVaultAndInstallsItEvenWhenSeedingFails) {
  std::vector<std::string> warnings;
  auto previous = log::set_sink([&](const log::Record& r) {
    if (r.level == log::Level::Warn) warnings.emplace_back(r.message);
  });
  std::string seeded_date;
  state().hooks.seed_vault_details_note = [&](vault::Vault& vault, std::string_view date) -> Result<void> {
    seeded_date = date;
    put_item(vault, id_of(9), ItemKind::Note, "details", "Vault Details");
    return {};
  };
  auto first = create_new_vault(state(), "one", at("one.vault"), "pw", std::nullopt);
  ASSERT_TRUE(first) << first.error();
  // The hook is given the day alone, which is the first ten characters of the UTC time.
  EXPECT_EQ(seeded_date, now_utc().substr(0, 10));
  // Opens the file a second time, apart from the application, to show that the hook's note reached
  // the disk.
  EXPECT_EQ(items_at(at("one.vault"), "pw").count(id_of(9)), 1u);

  state().hooks.seed_vault_details_note = [](vault::Vault&, std::string_view) -> Result<void> {
    return fail("no notes yet");
  };
  auto second = create_new_vault(state(), "two", at("two.vault"), std::nullopt, std::nullopt);
  log::set_sink(previous);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(configured_path(), path_text(at("two.vault")));
  // The list covers both creations, so equality also shows that the first one, whose hook
  // succeeded, logged no warning.
  EXPECT_EQ(warnings, std::vector<std::string>{"Could not seed the Vault Details note (non-fatal): no notes yet"});
}

TEST_F(CreateTest, InstallLogsAFailedBlobSweepAndGoesOn) {
  std::vector<std::string> warnings;
  auto previous = log::set_sink([&](const log::Record& r) {
    // Filtering by target as well as level keeps warnings from other parts out of the exact
    // comparison below.
    if (r.level == log::Level::Warn && r.target == "tessaline_lib::db") warnings.emplace_back(r.message);
  });
  state().hooks.sweep_orphaned_blobs = [](vault::Vault&) -> Result<std::size_t> { return fail("sweep broke"); };
  // s.vault does not exist, so this switch creates and installs it, and installing is what runs
  // the sweep.
  auto made = switch_database(state(), at("s.vault"), std::nullopt);
  // Put back before the first ASSERT: an early return would otherwise leave the log calling a
  // lambda that refers to a destroyed vector.
  log::set_sink(previous);
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(status().vault_open);
  EXPECT_EQ(warnings, std::vector<std::string>{"Blob sweep on open failed (non-fatal): sweep broke"});
}

}  // namespace
}  // namespace tsl::vault_files::testing
