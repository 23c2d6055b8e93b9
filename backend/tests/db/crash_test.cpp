// A writer killed at a random moment, over and over: the vault must always reopen intact, with every
// transaction whose COMMIT had returned and no part of any other.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/changes.h"
#include "db/fixture.h"

namespace tsl::db {
namespace {

constexpr int kRounds = 30;
constexpr int kItemsPerTransaction = 3;
// The kill's moment comes from a fixed seed: the machine's timing varies it enough, and a failure
// is then repeated by the same draws.
constexpr unsigned kSeed = 20261228;

// The first 8 bytes of an item id carry the number of the transaction that wrote it.
ItemId id_in(std::uint64_t transaction, int index) {
  ItemId id;
  for (int b = 0; b < 8; ++b) id.bytes[b] = static_cast<std::uint8_t>(transaction >> (56 - 8 * b));
  id.bytes[8] = static_cast<std::uint8_t>(index);
  return id;
}

// The child's whole life: commit transactions until killed, reporting each number once its
// COMMIT has returned.
[[noreturn]] void write_until_killed(const std::filesystem::path& path, int round, int report) {
  auto db = create_schema(path);
  if (!db) _exit(2);
  // Bodies of a few pages each, so that a kill often lands inside a commit.
  const std::string body(6000, 'n');
  for (std::uint64_t n = 0; n < 100000; ++n) {
    const std::uint64_t transaction = static_cast<std::uint64_t>(round) << 32 | n;
    std::vector<ItemRow> rows;
    for (int i = 0; i < kItemsPerTransaction; ++i) {
      rows.push_back(testing::plain_item(id_in(transaction, i), ItemKind::Note, "{}", body));
    }
    if (!tx_put_items(*db, rows)) _exit(3);
    if (write(report, &transaction, sizeof transaction) != sizeof transaction) _exit(4);
  }
  _exit(5);
}

// Reads reported transaction numbers: `limit` of them, or all until the writer is gone.
void read_reports(int fd, std::size_t limit, std::set<std::uint64_t>& reported) {
  for (std::size_t got = 0; got < limit; ++got) {
    std::uint64_t transaction = 0;
    if (read(fd, &transaction, sizeof transaction) != sizeof transaction) return;
    reported.insert(transaction);
  }
}

TEST(CrashConsistency, EveryCommittedTransactionSurvivesAKillAtARandomMoment) {
  testing::TempDir dir;
  const auto path = dir.path() / "crash.vault";
  ASSERT_TRUE(create_schema(path));
  std::mt19937 random(kSeed);
  std::set<std::uint64_t> reported;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      write_until_killed(path, round, fds[1]);
    }
    close(fds[1]);
    read_reports(fds[0], std::uniform_int_distribution<std::size_t>(1, 6)(random), reported);
    usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(random));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
    read_reports(fds[0], SIZE_MAX, reported);
    close(fds[0]);

    auto db = create_schema(path);
    ASSERT_TRUE(db) << db.error();
    auto check = db->prepare("PRAGMA integrity_check");
    ASSERT_TRUE(*check->step());
    EXPECT_EQ(*check->column_text(0), "ok");
    for (std::uint64_t transaction : reported) {
      for (int i = 0; i < kItemsPerTransaction; ++i) {
        ASSERT_TRUE(*db->item_exists(id_in(transaction, i))) << "transaction " << transaction;
      }
    }
    auto partial = db->prepare(fmt::format(
        "SELECT count(*) FROM (SELECT substr(id, 1, 8) FROM items GROUP BY substr(id, 1, 8) "
        "HAVING count(*) <> {})",
        kItemsPerTransaction));
    ASSERT_TRUE(*partial->step());
    EXPECT_EQ(*partial->column_int(0), 0) << "a transaction survived in part";
  }
  EXPECT_GE(reported.size(), static_cast<std::size_t>(kRounds));
}

}  // namespace
}  // namespace tsl::db
