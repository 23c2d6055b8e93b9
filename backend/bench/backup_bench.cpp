// A daily backup of a vault of 10,000 sealed notes while another connection saves notes in a
// loop: how long the longest save waits on the copy, and how many saves give up with "database is
// locked" (the goal is none).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "backup/daily_backup.h"
#include "db/changes.h"
#include "vault/vault.h"

namespace tsl::backup {
namespace {

constexpr std::size_t kNotes = 10'000;
constexpr std::size_t kMetaBytes = 200;
constexpr std::size_t kBodyBytes = 2000;

struct Saves {
  std::int64_t count = 0;
  std::int64_t locked = 0;
  std::int64_t other_failures = 0;
  double longest_ms = 0;
};

void make_vault(const std::filesystem::path& path) {
  std::filesystem::remove(path);
  auto vault = std::move(vault::create_vault(path, "bench", std::nullopt).value());
  std::vector<std::uint8_t> meta(kMetaBytes, 'm');
  std::vector<std::uint8_t> body(kBodyBytes, 'b');
  std::vector<db::ItemRow> rows;
  rows.reserve(kNotes);
  for (std::size_t i = 0; i < kNotes; ++i) {
    rows.push_back(
        std::move(vault::seal_item_row(vault, new_item_id().value(), ItemKind::Note, meta, ByteView(body)).value()));
  }
  (void)db::tx_put_items(vault.connection(), rows);
}

// Saves one note after another on the application's own connection until told to stop.
void save_notes(vault::Vault& vault, const std::atomic<bool>& stop, Saves& saves) {
  std::vector<std::uint8_t> meta(kMetaBytes, 'm');
  std::vector<std::uint8_t> body(kBodyBytes, 's');
  while (!stop.load()) {
    auto row = vault::seal_item_row(vault, new_item_id().value(), ItemKind::Note, meta, ByteView(body));
    const auto started = std::chrono::steady_clock::now();
    auto saved = db::tx_put_item(vault.connection(), *row);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    saves.longest_ms = std::max(saves.longest_ms, took.count());
    ++saves.count;
    if (!saved) ++(saved.error().find("database is locked") != std::string::npos ? saves.locked : saves.other_failures);
  }
}

void BM_DailyBackupWhileSaving(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / fmt::format("tsl-bench-backup-{}", ::getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto path = folder / "work.vault";
  make_vault(path);
  Saves saves;
  bool failed = false;
  {  // the vault closes before its folder goes
    auto vault = std::move(vault::open_vault(path, "bench").value());
    for (auto _ : state) {
      state.PauseTiming();
      std::filesystem::remove_all(folder / "backups");
      std::atomic<bool> stop{false};
      std::thread saver([&] { save_notes(vault, stop, saves); });
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the saver is under way
      state.ResumeTiming();
      auto written = make_daily_backup(path, "2025-03-07T12:00:00Z");
      state.PauseTiming();
      stop.store(true);
      saver.join();
      if (!written || !*written) failed = true;
      state.ResumeTiming();
    }
  }
  if (failed) state.SkipWithError("the backup was not written");
  state.counters["saves"] = static_cast<double>(saves.count);
  state.counters["longest_save_ms"] = saves.longest_ms;
  state.counters["locked_saves"] = static_cast<double>(saves.locked);
  state.counters["other_failed_saves"] = static_cast<double>(saves.other_failures);
  state.counters["vault_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DailyBackupWhileSaving)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace tsl::backup
