/*
 * Checks the wrapper that runs an import against the vault held in the application state. It hands
 * the import body a vault and a progress sink, passes the body's value or error text back, and
 * keeps the latest progress in the state, where the tests read it. The cases cover a state with no
 * vault, a run that succeeds, a run that fails inside its transaction, and a progress lock that
 * can no longer be taken.
 */
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "notes/fixture.h"

#include "db/transaction.h"
#include "import/vault_steps.h"

namespace tsl::import_::testing {

using notes::testing::kNoVault;
using notes::testing::note_meta;
using notes::testing::NotesTest;
using tsl::testing::bytes_of;
using tsl::testing::id_of;

namespace {

TEST(ImportWork, AnswersTheNoVaultTextWithoutRunning) {
  tsl::testing::TempDir dir;
  AppState state(dir / "default.vault", dir / "config.json");
  bool ran = false;
  // The body would return a value if it ran, so the flag and the error together show that it was
  // never called.
  auto imported = run_import_into_vault(state, [&](vault::Vault&, const ImportProgressSink&) -> Result<int> {
    ran = true;
    return 1;
  });
  EXPECT_EQ(imported.error(), kNoVault);
  EXPECT_FALSE(ran);
}

using Progress = std::tuple<std::string, std::uint64_t, std::uint64_t>;
Progress as_tuple(const ImportProgress& p) { return {p.phase, p.done, p.total}; }

class ImportRunTest : public NotesTest {
 protected:
  void SetUp() override { install(); }

  // Takes the progress lock itself. The first run below calls it from inside the import body, so
  // the sink must have released that lock by the time report returns.
  Progress progress() { return as_tuple(*lock_named(state().import_progress).value()); }
};

// An import run as the import module makes one: everything sealed first, then one transaction.
TEST_F(ImportRunTest, WritesItsItemsInOneTransactionAndReportsProgress) {
  std::vector<Progress> seen;
  auto imported = run_import_into_vault(state(), [&](vault::Vault& vault, const ImportProgressSink& report) {
    std::vector<db::ItemRow> rows;
    for (std::uint8_t n = 1; n <= 2; ++n) {
      // Reported before the item is sealed, so the count is of finished items: 0 of 2 for the
      // first, 1 of 2 for the second.
      report({"notes", n - 1u, 2});
      seen.push_back(progress());
      auto row =
          vault::seal_note_row(vault, id_of(n), ItemKind::Note, note_meta("Imported"), ByteView(bytes_of("text")));
      if (!row) return Result<std::size_t>(row.failure());
      rows.push_back(std::move(*row));
    }
    report({"saving", 2, 2});
    seen.push_back(progress());
    return db::with_transaction(vault.connection(), [&](db::Transaction& tx) -> Result<std::size_t> {
      for (const auto& row : rows) {
        auto put = tx.put_item_row(row);
        if (!put) return put.failure();
      }
      return rows.size();
    });
  });
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(*imported, 2u);
  EXPECT_EQ(seen, (std::vector<Progress>{{"notes", 0, 2}, {"notes", 1, 2}, {"saving", 2, 2}}));
  EXPECT_EQ(progress(), (Progress{"saving", 2, 2}));
  EXPECT_EQ(stored_meta(id_of(1)).title, "Imported");
  EXPECT_EQ(stored_meta(id_of(2)).title, "Imported");
}

TEST_F(ImportRunTest, AFailedRunPassesItsTextAndLeavesTheVaultAsItWas) {
  auto imported = run_import_into_vault(state(), [&](vault::Vault& vault, const ImportProgressSink& report) {
    report({"images", 1, 4});
    return db::run_transaction(vault.connection(), [&](db::Transaction& tx) -> Result<void> {
      auto row = vault::seal_note_row(vault, id_of(1), ItemKind::Note, note_meta("Half"), std::nullopt);
      if (!row) return row.failure();
      auto put = tx.put_item_row(*row);
      if (!put) return put.failure();
      // Fails after the row was put without error, so the missing item checked below shows a
      // rollback and not a write that never happened.
      return fail("Could not read image a.png: Permission denied");
    });
  });
  EXPECT_EQ(imported.error(), "Could not read image a.png: Permission denied");
  // A failure does not reset the progress; the last report stays.
  EXPECT_EQ(progress(), (Progress{"images", 1, 4}));
  with_vault([](vault::Vault& vault) { EXPECT_FALSE(vault.connection().item_exists(id_of(1)).value()); });
}

TEST_F(ImportRunTest, AFailedProgressLockDropsTheValueAndTheRunGoesOn) {
  try {
    // The guard is destroyed while the exception unwinds, which leaves the lock in a failed state
    // for whoever asks next.
    auto held = lock_named(state().import_progress).value();
    throw std::runtime_error("a holder ended by an exception");
  } catch (const std::runtime_error&) {
  }
  auto imported = run_import_into_vault(state(), [](vault::Vault&, const ImportProgressSink& report) -> Result<int> {
    report({"notes", 1, 1});
    return 7;
  });
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(*imported, 7);
  EXPECT_EQ(lock_named(state().import_progress).error(), "Failed to acquire import-progress lock");
}

}  // namespace
}  // namespace tsl::import_::testing
