// A whole sync between two vaults on loopback, handshake and exchange, each device on its own
// thread: the first sync of 10,000 notes of 2 KB into an empty vault, and a sync after 10 of those
// notes changed. Beside the first, in each of its rounds, the bare floor: the notes listed and
// opened on the one side, then sealed and inserted on the other, one transaction each as the
// intake commits them. Goals: the first sync within 3 times the floor (x_floor), the later one
// under 5% of the first (share_of_first_pct).
#include <sodium.h>
#include <sqlite3.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bare_listing.h"
#include "bare_sealing.h"
#include "base/hex.h"
#include "notes/text_updates.h"
#include "run_coroutine.h"
#include "sync/channel/channel.h"
#include "sync/devices/device_id.h"
#include "sync/devices/peers.h"
#include "sync/exchange/exchange.h"
#include "vault/codecs.h"
#include "vault/item_records.h"

namespace tsl::sync {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNotes = 10000;
constexpr std::size_t kNoteBytes = 2048;
constexpr std::size_t kChanged = 10;

fs::path bench_path(std::string_view name) {
  return fs::temp_directory_path() / fmt::format("tsl-bench-exchange-{}-{}", getpid(), name);
}

std::string note_text(std::size_t number, std::string_view edit = "") {
  std::string text = fmt::format("note {} {}\n", number, edit);
  while (text.size() < kNoteBytes) text += "words to fill the note up to its size, line after line\n";
  text.resize(kNoteBytes);
  return text;
}

vault::NoteMeta meta_of(std::size_t number) {
  vault::NoteMeta meta;
  meta.title = fmt::format("note {}", number);
  meta.sort = static_cast<std::int64_t>(number);
  meta.created = meta.updated = "2024-01-01T00:00:00Z";
  return meta;
}

using bench::run;

using Side = Outcome<ReconcileCounts, SyncError>;

struct Device {
  fs::path path;
  vault::Vault vault;
  SecretKey key = SecretKey::generate().value();
  PeerId id() const { return peer_id_of_key(key.public_key()); }
};

// A sealed vault file, the same vault as `like` when given (its addressing key), else a new one.
vault::Vault fresh_vault(const fs::path& path, const vault::Vault* like = nullptr) {
  fs::remove(path);
  std::optional<ByteView> addressing;
  if (like) addressing = ByteView(like->header().addressing_key);
  auto made = vault::create_vault(path, "bench", std::nullopt, addressing);
  if (!made) std::abort();
  return std::move(*made);
}

// The record of `other` on `self`, as pairing leaves it: never reconciled.
void pair(Device& self, const Device& other) {
  sync_store::PeerRecord record;
  record.name = other.path.stem().string();
  record.static_key = hex_string(other.key.public_key());
  record.paired_at = "2024-01-01T00:00:00Z";
  if (!save_peer(self.vault, other.id(), record)) std::abort();
}

asio::awaitable<Side> dial(asio::ip::tcp::socket socket, Device& self, const Device& other, VaultId vault) {
  auto channel = co_await within_handshake_deadline(
      open_secure_channel(FramedStream(std::move(socket)), self.key, other.key.public_key(), vault));
  if (!channel) co_return sync_error::Link{std::move(channel).error()};
  const ProgressReporter report = [](const TransferProgress&) {};
  co_return co_await run_reconcile(self.vault, *channel, other.id(), std::nullopt, true, report);
}

asio::awaitable<Side> answer(asio::ip::tcp::socket socket, Device& self, const Device& other, VaultId vault) {
  std::vector<PublicKey> paired{other.key.public_key()};
  auto channel = co_await within_handshake_deadline(
      accept_secure_channel(FramedStream(std::move(socket)), self.key, vault, std::move(paired)));
  if (!channel) co_return sync_error::Link{std::move(channel).error()};
  const ProgressReporter report = [](const TransferProgress&) {};
  co_return co_await run_reconcile(self.vault, *channel, other.id(), std::nullopt, false, report);
}

// One sync as a real pair of devices runs it: a fresh connection, the handshake and the exchange,
// the laptop dialling; answers what the laptop sent.
std::uint64_t sync_once(Device& laptop, Device& desktop) {
  asio::io_context laptop_io;
  asio::io_context desktop_io;
  asio::ip::tcp::acceptor acceptor(desktop_io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  asio::ip::tcp::socket dialled(laptop_io);
  dialled.connect(acceptor.local_endpoint());
  asio::ip::tcp::socket accepted = acceptor.accept();
  const VaultId vault = laptop.vault.vault_id();
  std::optional<Side> answered;
  std::thread desktop_thread(
      [&] { answered.emplace(run(desktop_io, answer(std::move(accepted), desktop, laptop, vault))); });
  const Side dialled_side = run(laptop_io, dial(std::move(dialled), laptop, desktop, vault));
  desktop_thread.join();
  if (!dialled_side || !*answered) {
    std::fprintf(stderr, "sync failed: %s\n",
                 error_text(dialled_side ? answered->error() : dialled_side.error()).c_str());
    std::abort();
  }
  return dialled_side->sent;
}

// The bench's vault files go when the run ends.
struct RemovedAtExit {
  ~RemovedAtExit() {
    for (const char* name : {"laptop.vault", "desktop.vault", "floor.vault"}) fs::remove(bench_path(name));
  }
};

// The laptop with every note, made once for the whole run.
Device& laptop() {
  static RemovedAtExit files;  // made first, so destroyed after the laptop's vault is closed
  static Device device = [] {
    Device made{bench_path("laptop.vault"), fresh_vault(bench_path("laptop.vault"))};
    std::vector<db::ItemRow> rows;
    for (std::size_t i = 0; i < kNotes; ++i) {
      auto row = vault::seal_item_row(made.vault, new_item_id().value(), ItemKind::Note,
                                      bytes_of(vault::encode_note_meta(meta_of(i))), bytes_of(note_text(i)));
      if (!row) std::abort();
      rows.push_back(std::move(*row));
    }
    if (!made.vault.connection().put_item_rows(rows)) std::abort();
    return made;
  }();
  return device;
}

// An empty desktop paired with the laptop, and the laptop's record of it new, as after pairing.
Device fresh_desktop() {
  Device desktop{bench_path("desktop.vault"), fresh_vault(bench_path("desktop.vault"), &laptop().vault)};
  pair(desktop, laptop());
  pair(laptop(), desktop);
  return desktop;
}

double first_sync_seconds = 0;  // the mean of the first benchmark, for the later one's share

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor: every note's meta and body opened on the laptop; on an empty copy of the vault each
// note sealed and inserted in a transaction of its own, as the intake commits them. Answers the
// seconds taken.
double bare_floor_seconds() {
  std::vector<ItemId> ids;
  for (std::size_t i = 0; i < kNotes; ++i) ids.push_back(new_item_id().value());
  const std::string meta = vault::encode_note_meta(meta_of(0));
  const std::string body = note_text(0);
  vault::Vault desktop = fresh_vault(bench_path("floor.vault"), &laptop().vault);
  sqlite3* db = desktop.connection().handle();
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO items (id, kind, enc, meta_nonce, meta, body_nonce, body) "
                     "VALUES (?1, 1, 1, ?2, ?3, ?4, ?5)",
                     -1, &insert, nullptr);
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(bench::bare_list_notes(laptop().vault));
  std::uint8_t meta_nonce[24];
  std::uint8_t body_nonce[24];
  for (const ItemId& id : ids) {
    const auto sealed_meta = bench::bare_seal(meta, desktop, id, 0, 256, meta_nonce);
    const auto sealed_body = bench::bare_seal(body, desktop, id, 1, 4096, body_nonce);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_blob(insert, 1, id.bytes.data(), 16, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, meta_nonce, 24, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 3, sealed_meta.data(), static_cast<int>(sealed_meta.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 4, body_nonce, 24, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 5, sealed_body.data(), static_cast<int>(sealed_body.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    sqlite3_reset(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  const double seconds = seconds_since(start);
  sqlite3_finalize(insert);
  return seconds;
}

// Each round measures the floor just before the sync, so that both meet the same load on the
// disk, whose flushes dominate both: the figure is the sync's time, beside it the floor's and the
// ratio of the two.
void BM_FirstSyncOf10000Notes(benchmark::State& state) {
  double synced = 0;
  double floor = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floor += bare_floor_seconds();
    Device desktop = fresh_desktop();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (sync_once(laptop(), desktop) != kNotes) state.SkipWithError("not every note was sent");
    synced += seconds_since(start);
  }
  const auto rounds = static_cast<double>(state.iterations());
  first_sync_seconds = synced / rounds;
  state.counters["floor_ms"] = 1000 * floor / rounds;
  state.counters["x_floor"] = synced / floor;
}
BENCHMARK(BM_FirstSyncOf10000Notes)->Unit(benchmark::kMillisecond)->Iterations(2);

// After a first sync, 10 notes edited on the laptop as the editor saves them (recording the
// desktop's bases), then the next sync.
void BM_SyncAfter10NotesChanged(benchmark::State& state) {
  Device desktop = fresh_desktop();
  sync_once(laptop(), desktop);
  const auto listed = vault::list_notes(laptop().vault, ItemKind::Note);
  if (!listed || listed->size() != kNotes) std::abort();
  std::size_t round = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (std::size_t i = 0; i < kChanged; ++i) {
      const auto& [id, meta] = (*listed)[(round * 131 + i * 997) % kNotes];
      if (!notes::write_note_text(laptop().vault, id, meta.title, note_text(i, fmt::format("edit {}", round)))) {
        std::abort();
      }
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (sync_once(laptop(), desktop) != kChanged) state.SkipWithError("not only the changed notes were sent");
    total += seconds_since(start);
  }
  if (first_sync_seconds > 0) {
    state.counters["share_of_first_pct"] = 100 * total / static_cast<double>(state.iterations()) / first_sync_seconds;
  }
}
BENCHMARK(BM_SyncAfter10NotesChanged)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tsl::sync
