/*
 * Runs two note writers, both switching commands, re-encryption and export against one application
 * state for three seconds, then reads the files to check them. Each writer notes the id and the
 * file of a write that succeeded while it still holds the vault lock. After all threads have
 * joined and the vault is closed, those notes are compared with what each file holds.
 */
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "fixture.h"

namespace tsl::vault_files::testing {
namespace {

// Asks the connection itself, not the configuration, which file it writes to. The canonical form
// makes the result match the map key used at the end of the test.
std::filesystem::path file_of(vault::Vault& vault) {
  return std::filesystem::canonical(sqlite3_db_filename(vault.connection().handle(), "main"));
}

// Gives each writer its own ids: byte 0 is the writer and bytes 1 to 4 hold n, lowest byte first.
// Writer 2 with n = 258 gives 2, 2, 1, 0, 0.
ItemId write_id(std::uint8_t writer, std::uint32_t n) {
  ItemId id;
  id.bytes[0] = writer;
  for (int i = 0; i < 4; ++i) id.bytes[1 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  return id;
}

// Vault file commands and note writes at once, for a bounded while, with the lock order checked:
// no deadlock, every acknowledged write in the file it was written to, no torn file.
TEST_F(FilesTest, CommandsAndWritesTogetherLoseNothing) {
  make_vault(at("a.vault"), std::nullopt);
  make_vault(at("b.vault"), std::nullopt);
  open_current(at("a.vault"));

  std::atomic<bool> stop{false};
  std::mutex acked_mutex;
  std::map<std::filesystem::path, std::set<ItemId>> acked;
  std::atomic<int> writes{0};
  std::atomic<int> reencrypted{0};

  auto writer = [&](std::uint8_t index) {
    for (std::uint32_t n = 0; !stop; ++n) {
      // Held until the end of the round, so no command can change the vault between the write and
      // the question which file it went to.
      auto slot = lock_named(state().vault);
      ASSERT_TRUE(slot);
      if (!(*slot)->has_value()) continue;
      ItemId id = write_id(index, n);
      auto row = vault::seal_item_row(***slot, id, ItemKind::Note, bytes_of("meta"), ByteView(bytes_of("body")));
      ASSERT_TRUE(row);
      // A refused write was never acknowledged, so it is not recorded and cannot count as lost.
      if (!(**slot)->connection().put_item_row(*row)) continue;
      std::lock_guard guard(acked_mutex);
      acked[file_of(***slot)].insert(id);
      ++writes;
    }
  };
  auto between = [&](auto command) {
    for (int n = 0; !stop; ++n) command(n % 2 == 0 ? at("a.vault") : at("b.vault"));
  };
  std::vector<std::thread> threads;
  threads.emplace_back(writer, 1);
  threads.emplace_back(writer, 2);
  threads.emplace_back(between, [&](const std::filesystem::path& p) {
    static_cast<void>(switch_database(state(), p, std::nullopt));
  });
  threads.emplace_back(between, [&](const std::filesystem::path& p) {
    static_cast<void>(try_switch_database(state(), p, std::nullopt));
  });
  threads.emplace_back([&] {
    while (!stop) {
      // Without a target the work is done in place, and without a passphrase the files stay plain,
      // so the other threads and the final check can open them with none.
      if (reencrypt_database(state(), std::nullopt, std::nullopt, std::nullopt)) ++reencrypted;
    }
  });
  threads.emplace_back([&] {
    while (!stop) static_cast<void>(export_vault_bytes(state()));
  });
  std::this_thread::sleep_for(std::chrono::seconds(3));
  stop = true;
  // Once all threads have joined, acked can be read without its mutex.
  for (auto& t : threads) t.join();
  {
    auto slot = lock_named(state().vault);
    (*slot)->reset();
  }

  // Without these two checks the test could pass although no write or no re-encryption ever
  // succeeded.
  EXPECT_GT(writes.load(), 0);
  EXPECT_GT(reencrypted.load(), 0);
  for (const char* name : {"a.vault", "b.vault"}) {
    SCOPED_TRACE(name);
    std::filesystem::path file = std::filesystem::canonical(at(name));
    EXPECT_EQ(integrity_of(file), "ok");
    auto stored = items_at(file, std::nullopt);
    std::size_t missing = 0;
    for (const ItemId& id : acked[file]) missing += stored.count(id) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 0u) << "of " << acked[file].size() << " acknowledged writes";
  }
}

}  // namespace
}  // namespace tsl::vault_files::testing
