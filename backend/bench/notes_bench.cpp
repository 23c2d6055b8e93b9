// The notes list the page loads on start, on a sealed vault of 1,000 and 10,000 notes of 2 KB;
// a new note in a vault of 10 and of 10,000; and the editor's save in vaults of 10 and 100,000
// notes: the first save of a note (which also takes its automatic checkpoint) and a later save,
// beside one bare UPDATE of the same row. The goal: the first save at 100,000 notes costs what it
// costs at 10, and both stay near a later save.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bare_listing.h"
#include "notes/note_records.h"
#include "state/vault_gate.h"

#include "db/changes.h"
#include "notes/text_updates.h"
#include "notes/tree_operations.h"
#include "state/app_state.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::notes {
namespace {

constexpr std::size_t kTextBytes = 2'048;

std::filesystem::path bench_path(std::string_view name) {
  return std::filesystem::temp_directory_path() / fmt::format("tsl-bench-notes-{}-{}", name, getpid());
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A state whose slot holds a sealed vault of `count` notes, each under the one before it in
// groups of ten so that breadcrumbs have some depth. Answers the first note's id.
ItemId fill_state(AppState& state, const std::filesystem::path& path, std::size_t count) {
  std::filesystem::remove(path);
  vault::Vault vault = std::move(vault::create_vault(path, "bench", std::nullopt).value());
  std::vector<db::ItemRow> rows;
  std::vector<ItemId> ids;
  const std::string text(kTextBytes, 'w');
  for (std::size_t i = 0; i < count; ++i) {
    ids.push_back(new_item_id().value());
    vault::NoteMeta meta;
    meta.title = fmt::format("note {}", i);
    meta.created = meta.updated = "2024-01-01T00:00:00Z";
    meta.sort = static_cast<std::int64_t>(i);
    meta.auto_checkpoint = true;
    if (i % 10 != 0) meta.parent = item_id_hex(ids[i - 1]);
    rows.push_back(std::move(
        vault::seal_item_row(vault, ids.back(), ItemKind::Note, bytes_of(vault::encode_note_meta(meta)), bytes_of(text))
            .value()));
  }
  if (!db::tx_put_items(vault.connection(), rows)) std::abort();
  *lock_named(state.vault).value() = std::move(vault);
  // The deepest note of the first group: its breadcrumb names nine ancestors.
  return ids[std::min<std::size_t>(9, count - 1)];
}

void BM_GetAllNotes(benchmark::State& bench) {
  const auto dir = bench_path("list");
  std::filesystem::create_directories(dir);
  AppState state(dir / "default.vault", dir / "config.json");
  fill_state(state, dir / "notes.vault", static_cast<std::size_t>(bench.range(0)));
  for (auto _ : bench) {
    auto notes = on_open_vault(state, list_all_notes);
    if (!notes) bench.SkipWithError(notes.error().c_str());
    benchmark::DoNotOptimize(notes);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GetAllNotes)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The floor for the same vault: get_all_notes of 10,000 notes should stay within 1.5x of it.
void BM_BareListNotes(benchmark::State& bench) {
  const auto dir = bench_path("bare");
  std::filesystem::create_directories(dir);
  AppState state(dir / "default.vault", dir / "config.json");
  fill_state(state, dir / "notes.vault", static_cast<std::size_t>(bench.range(0)));
  auto slot = lock_named(state.vault);
  for (auto _ : bench) benchmark::DoNotOptimize(tsl::bench::bare_list_notes(***slot));
  slot->release();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BareListNotes)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// A new root note in a vault of 10 and of 10,000 notes: the goal is the larger within 2x of the
// smaller. The note is removed again outside the timing, so the vault keeps its size; one note is
// made before the timing so that the index of sibling orders is built.
void BM_CreateNote(benchmark::State& bench) {
  const auto dir = bench_path("create");
  std::filesystem::create_directories(dir);
  AppState state(dir / "default.vault", dir / "config.json");
  fill_state(state, dir / "notes.vault", static_cast<std::size_t>(bench.range(0)));
  const auto remove = [&state](const std::string& hex) {
    auto slot = lock_named(state.vault);
    if (!(**slot)->connection().delete_item_row(parse_item_id(hex).value())) std::abort();
  };
  remove(on_open_vault(state, create_note_item, "warm", std::nullopt, true).value());
  for (auto _ : bench) {
    auto id = on_open_vault(state, create_note_item, "new", std::nullopt, true);
    if (!id) {
      bench.SkipWithError(id.error().c_str());
      break;
    }
    bench.PauseTiming();
    remove(*id);
    bench.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CreateNote)->Arg(10)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The floor beside it: one sealed note row written with libsodium and SQLite alone, removed again
// outside the timing.
void BM_BarePutNoteRow(benchmark::State& bench) {
  const auto dir = bench_path("bare-put");
  std::filesystem::create_directories(dir);
  AppState state(dir / "default.vault", dir / "config.json");
  fill_state(state, dir / "notes.vault", 10);
  auto slot = lock_named(state.vault);
  vault::Vault& vault = ***slot;
  const std::string meta =
      R"({"v":1,"title":"new","sort":1,"created":"2024-01-01T00:00:00Z","updated":"2024-01-01T00:00:00Z"})";
  for (auto _ : bench) {
    benchmark::DoNotOptimize(tsl::bench::bare_put_note_row(vault, meta));
    bench.PauseTiming();
    sqlite3_exec(vault.connection().handle(), "DELETE FROM items WHERE kind = 1 AND rowid = last_insert_rowid()",
                 nullptr, nullptr, nullptr);
    bench.ResumeTiming();
  }
  slot->release();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BarePutNoteRow)->Unit(benchmark::kMicrosecond);

// `first`: every save finds the note's checkpoint due, as after the vault was installed.
void save_note(benchmark::State& bench, bool first) {
  const auto dir = bench_path(first ? "first" : "later");
  std::filesystem::create_directories(dir);
  AppState state(dir / "default.vault", dir / "config.json");
  const ItemId note = fill_state(state, dir / "notes.vault", static_cast<std::size_t>(bench.range(0)));
  std::string texts[2] = {std::string(kTextBytes, 'a'), std::string(kTextBytes, 'b')};
  std::size_t round = 0;
  if (!first && !update_note(state, note, "note 9", texts[1])) std::abort();
  for (auto _ : bench) {
    if (first) {
      bench.PauseTiming();
      lock_auto_checkpoints(state).value()->clear();
      bench.ResumeTiming();
    }
    auto saved = update_note(state, note, "note 9", texts[round++ % 2]);
    if (!saved || *saved != first) bench.SkipWithError("the save did not behave as expected");
  }
  std::filesystem::remove_all(dir);
}

void BM_UpdateNoteFirstSave(benchmark::State& bench) { save_note(bench, true); }
void BM_UpdateNoteLaterSave(benchmark::State& bench) { save_note(bench, false); }
BENCHMARK(BM_UpdateNoteFirstSave)->Arg(10)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateNoteLaterSave)->Arg(10)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The floor beside them: the saved note's row given a body of a sealed text's size, one UPDATE
// in the same vault.
void BM_BareUpdateNoteRow(benchmark::State& bench) {
  const auto dir = bench_path("bare-update");
  std::filesystem::create_directories(dir);
  AppState state(dir / "default.vault", dir / "config.json");
  const ItemId note = fill_state(state, dir / "notes.vault", static_cast<std::size_t>(bench.range(0)));
  auto slot = lock_named(state.vault);
  std::vector<std::uint8_t> bodies[2] = {std::vector<std::uint8_t>(kTextBytes + 20, 'a'),
                                         std::vector<std::uint8_t>(kTextBytes + 20, 'b')};
  std::size_t round = 0;
  for (auto _ : bench) {
    if (tsl::bench::bare_update_body(***slot, note, bodies[round++ % 2]) != SQLITE_DONE) {
      bench.SkipWithError("the update failed");
      break;
    }
  }
  slot->release();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BareUpdateNoteRow)->Arg(10)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl::notes
