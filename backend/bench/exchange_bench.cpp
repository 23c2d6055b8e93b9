// A whole sync between two vaults on loopback, handshake and exchange, each device on its own
// thread: the first sync of 10,000 notes of 2 KB into an empty vault, plain and encrypted, with
// the device holding the notes dialling and sending (push) and with the empty device dialling and
// taking them in (pull, the first sync after a join), directly and through a relay that holds
// every byte 10 ms each way; and a sync after 10 notes changed at 1,000 and at 10,000 notes.
// Beside each first sync, in each of its rounds, the bare floor: the same notes sealed and
// inserted on an empty copy of the vault in one transaction, plus their bytes moved through a
// secure channel over the same link in pages of 64 notes. Goals: every first sync within 4 times
// the floor (x_floor) and the pull within 1.25 times the push of the same kind (x_push); the
// process's resident memory, both devices together, at most 100 MiB above where the sync began
// (rss_growth_both_MiB); the later sync at 10,000 notes within 1.5 times the same at 1,000
// (x_1000_notes). And the longest time either device's progress line stands still in a first sync
// of 10,000 notes, beside a pass that reads every note once.
#include <sodium.h>
#include <sqlite3.h>
#include <malloc.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "../tests/sync/delay_relay.h"
#include "bare_listing.h"
#include "bare_sealing.h"
#include "base/hex.h"
#include "db/changes.h"
#include "notes/text_updates.h"
#include "run_coroutine.h"
#include "sync/channel/channel.h"
#include "sync/devices/device_id.h"
#include "sync/devices/peers.h"
#include "sync/exchange/exchange.h"
#include "sync/wire/wire.h"
#include "vault/codecs.h"
#include "vault/item_records.h"

namespace tsl::sync {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNotes = 10000;
constexpr std::size_t kFewNotes = 1000;
constexpr std::size_t kPageNotes = 64;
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

using Side = Result<ReconcileCounts, SyncError>;

struct Device {
  fs::path path;
  vault::Vault vault;
  SecretKey key = SecretKey::generate().value();
  PeerId id() const { return peer_id_of_key(key.public_key()); }
};

// A vault file, sealed or plain as `like` is when given (and with its addressing key), else a new
// one, sealed when asked.
vault::Vault fresh_vault(const fs::path& path, const vault::Vault* like = nullptr, bool sealed = true) {
  fs::remove(path);
  std::optional<ByteView> addressing;
  if (like) {
    addressing = ByteView(like->header().addressing_key);
    sealed = like->encrypted();
  }
  auto made = vault::create_vault(path, sealed ? std::optional<std::string_view>("bench") : std::nullopt,
                                  std::nullopt, addressing);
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

const ProgressReporter kNoProgress = [](const TransferProgress&) {};

asio::awaitable<Side> dial(asio::ip::tcp::socket socket, Device& self, const Device& other, VaultId vault,
                           const ProgressReporter& report = kNoProgress) {
  auto channel = co_await within_handshake_deadline(
      open_secure_channel(FramedStream(std::move(socket)), self.key, other.key.public_key(), vault));
  if (!channel) co_return sync_error::Link{std::move(channel).error()};
  co_return co_await run_reconcile(self.vault, *channel, other.id(), std::nullopt, true, report);
}

asio::awaitable<Side> answer(asio::ip::tcp::socket socket, Device& self, const Device& other, VaultId vault,
                             const ProgressReporter& report = kNoProgress) {
  std::vector<PublicKey> paired{other.key.public_key()};
  auto channel = co_await within_handshake_deadline(
      accept_secure_channel(FramedStream(std::move(socket)), self.key, vault, std::move(paired)));
  if (!channel) co_return sync_error::Link{std::move(channel).error()};
  co_return co_await run_reconcile(self.vault, *channel, other.id(), std::nullopt, false, report);
}

using std::chrono::milliseconds;

// A fresh loopback connection, through a relay that holds every byte `delay` each way when that is
// not zero: `dialler` runs on this thread with the dialled socket, `answerer` on a thread of its
// own with the accepted one; answers both results, the dialler's first.
template <class Dialler, class Answerer>
auto over_loopback(Dialler dialler, Answerer answerer, milliseconds delay = milliseconds(0)) {
  asio::io_context dialler_io;
  asio::io_context answerer_io;
  asio::ip::tcp::acceptor acceptor(answerer_io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  std::optional<testing::DelayRelay> relay;
  asio::ip::tcp::endpoint dialled_at = acceptor.local_endpoint();
  if (delay.count() > 0) {
    relay.emplace(acceptor.local_endpoint(), delay);
    dialled_at.port(relay->port());
  }
  asio::ip::tcp::socket dialled(dialler_io);
  dialled.connect(dialled_at);
  asio::ip::tcp::socket accepted = acceptor.accept();
  std::optional<decltype(run(answerer_io, answerer(std::move(accepted))))> answered;
  std::thread answerer_thread([&] { answered.emplace(run(answerer_io, answerer(std::move(accepted)))); });
  auto dialler_result = run(dialler_io, dialler(std::move(dialled)));
  answerer_thread.join();
  return std::pair{std::move(dialler_result), std::move(*answered)};
}

// Which device dials: the one holding the notes, or the empty one.
enum class Dialling { Push, Pull };

// One sync as a real pair of devices runs it: a fresh connection, the handshake and the exchange,
// the laptop dialling (push) or the desktop (pull), each device's progress told to its reporter;
// answers what the laptop sent.
std::uint64_t sync_once(Device& laptop, Device& desktop, Dialling dialling = Dialling::Push,
                        milliseconds delay = milliseconds(0), const ProgressReporter& laptop_report = kNoProgress,
                        const ProgressReporter& desktop_report = kNoProgress) {
  const VaultId vault = laptop.vault.vault_id();
  const bool push = dialling == Dialling::Push;
  Device& dialler = push ? laptop : desktop;
  Device& answerer = push ? desktop : laptop;
  const ProgressReporter& dialler_report = push ? laptop_report : desktop_report;
  const ProgressReporter& answerer_report = push ? desktop_report : laptop_report;
  auto [dialled_side, answered] = over_loopback(
      [&](asio::ip::tcp::socket socket) { return dial(std::move(socket), dialler, answerer, vault, dialler_report); },
      [&](asio::ip::tcp::socket socket) { return answer(std::move(socket), answerer, dialler, vault, answerer_report); },
      delay);
  if (!dialled_side || !answered) {
    std::fprintf(stderr, "sync failed: %s\n",
                 error_text(dialled_side ? answered.error() : dialled_side.error()).c_str());
    std::abort();
  }
  return push ? dialled_side->sent : answered->sent;
}

std::string laptop_name(std::size_t count, bool sealed) {
  return fmt::format("laptop-{}-{}.vault", count, sealed ? "sealed" : "plain");
}

// The bench's vault files go when the run ends.
struct RemovedAtExit {
  ~RemovedAtExit() {
    for (std::size_t count : {kNotes, kFewNotes}) {
      for (bool sealed : {true, false}) fs::remove(bench_path(laptop_name(count, sealed)));
    }
    for (const char* name : {"desktop.vault", "floor.vault", "joined.vault", "laptop-history.vault"}) {
      fs::remove(bench_path(name));
    }
  }
};

// A laptop with `count` notes in a sealed or a plain vault, made once for the whole run.
Device& laptop(std::size_t count = kNotes, bool sealed = true) {
  static RemovedAtExit files;  // made first, so destroyed after the laptops' vaults are closed
  static std::map<std::pair<std::size_t, bool>, Device> made;
  if (auto found = made.find({count, sealed}); found != made.end()) return found->second;
  const fs::path path = bench_path(laptop_name(count, sealed));
  Device device{path, fresh_vault(path, nullptr, sealed)};
  std::vector<db::ItemRow> rows;
  for (std::size_t i = 0; i < count; ++i) {
    auto row = vault::seal_item_row(device.vault, new_item_id().value(), ItemKind::Note,
                                    bytes_of(vault::encode_note_meta(meta_of(i))), bytes_of(note_text(i)));
    if (!row) std::abort();
    rows.push_back(std::move(*row));
  }
  if (!db::tx_put_items(device.vault.connection(), rows)) std::abort();
  return made.emplace(std::pair{count, sealed}, std::move(device)).first->second;
}

// A laptop of kNotes notes whose every note has one checkpoint in its history, made once.
Device& laptop_with_history() {
  static std::optional<Device> made;
  if (made) return *made;
  const fs::path path = bench_path("laptop-history.vault");
  Device device{path, fresh_vault(path)};
  std::vector<db::ItemRow> rows;
  for (std::size_t i = 0; i < kNotes; ++i) {
    const ItemId note = new_item_id().value();
    auto row = vault::seal_item_row(device.vault, note, ItemKind::Note, bytes_of(vault::encode_note_meta(meta_of(i))),
                                    bytes_of(note_text(i)));
    vault::SnapshotMeta snapshot;
    snapshot.note = item_id_hex(note);
    snapshot.created = "2024-01-01T00:00:00Z";
    snapshot.seq = i + 1;
    snapshot.kind = vault::SnapshotKind::Automatic;
    snapshot.note_title = meta_of(i).title;
    snapshot.bytes = static_cast<std::int64_t>(kNoteBytes);
    auto checkpoint = vault::seal_item_row(device.vault, new_item_id().value(), ItemKind::Snapshot,
                                           bytes_of(vault::encode_snapshot_meta(snapshot)), bytes_of(note_text(i, "older")));
    if (!row || !checkpoint) std::abort();
    rows.push_back(std::move(*row));
    rows.push_back(std::move(*checkpoint));
  }
  if (!db::tx_put_items(device.vault.connection(), rows)) std::abort();
  made.emplace(std::move(device));
  return *made;
}

// An empty desktop paired with the laptop, and the laptop's record of it new, as after pairing.
Device fresh_desktop(Device& with) {
  Device desktop{bench_path("desktop.vault"), fresh_vault(bench_path("desktop.vault"), &with.vault)};
  pair(desktop, with);
  pair(with, desktop);
  return desktop;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Kilobytes of a /proc/self/status line such as "VmHWM:".
std::uint64_t status_kib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::strtoull(line.c_str() + field.size(), nullptr, 10);
  }
  return 0;
}

// The first floor: on an empty copy of the vault every note sealed (in a sealed vault) and
// inserted, all in one transaction. Answers the seconds taken.
double bare_insert_seconds(bool sealed) {
  std::vector<ItemId> ids;
  for (std::size_t i = 0; i < kNotes; ++i) ids.push_back(new_item_id().value());
  const std::string meta = vault::encode_note_meta(meta_of(0));
  const std::string body = note_text(0);
  vault::Vault desktop = fresh_vault(bench_path("floor.vault"), &laptop(kNotes, sealed).vault);
  sqlite3* db = desktop.connection().handle();
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO items (id, kind, enc, meta_nonce, meta, body_nonce, body) "
                     "VALUES (?1, 1, ?6, ?2, ?3, ?4, ?5)",
                     -1, &insert, nullptr);
  const auto start = std::chrono::steady_clock::now();
  std::uint8_t meta_nonce[24];
  std::uint8_t body_nonce[24];
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (const ItemId& id : ids) {
    sqlite3_bind_blob(insert, 1, id.bytes.data(), 16, SQLITE_STATIC);
    sqlite3_bind_int(insert, 6, sealed ? 1 : 0);
    std::vector<std::uint8_t> sealed_meta;
    std::vector<std::uint8_t> sealed_body;
    if (sealed) {
      sealed_meta = bench::bare_seal(meta, desktop, id, 0, 256, meta_nonce);
      sealed_body = bench::bare_seal(body, desktop, id, 1, 4096, body_nonce);
      sqlite3_bind_blob(insert, 2, meta_nonce, 24, SQLITE_STATIC);
      sqlite3_bind_blob(insert, 3, sealed_meta.data(), static_cast<int>(sealed_meta.size()), SQLITE_STATIC);
      sqlite3_bind_blob(insert, 4, body_nonce, 24, SQLITE_STATIC);
      sqlite3_bind_blob(insert, 5, sealed_body.data(), static_cast<int>(sealed_body.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_zeroblob(insert, 2, 0);
      sqlite3_bind_blob(insert, 3, meta.data(), static_cast<int>(meta.size()), SQLITE_STATIC);
      sqlite3_bind_zeroblob(insert, 4, 0);
      sqlite3_bind_blob(insert, 5, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
    }
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    sqlite3_reset(insert);
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  const double seconds = seconds_since(start);
  sqlite3_finalize(insert);
  return seconds;
}

asio::awaitable<bool> send_pages(asio::ip::tcp::socket socket, const Device& self, const Device& other,
                                 VaultId vault) {
  auto channel = co_await within_handshake_deadline(
      open_secure_channel(FramedStream(std::move(socket)), self.key, other.key.public_key(), vault));
  if (!channel) co_return false;
  const std::string page(kPageNotes * kNoteBytes, 'n');
  for (std::size_t sent = 0; sent < kNotes; sent += kPageNotes) {
    if (!co_await send_bytes(*channel, bytes_of(page))) co_return false;
  }
  co_return true;
}

asio::awaitable<bool> receive_pages(asio::ip::tcp::socket socket, const Device& self, const Device& other,
                                    VaultId vault) {
  std::vector<PublicKey> paired{other.key.public_key()};
  auto channel = co_await within_handshake_deadline(
      accept_secure_channel(FramedStream(std::move(socket)), self.key, vault, std::move(paired)));
  if (!channel) co_return false;
  for (std::size_t received = 0; received < kNotes; received += kPageNotes) {
    auto page = co_await recv_bytes(*channel);
    if (!page) co_return false;
    benchmark::DoNotOptimize(page->view().data());
  }
  co_return true;
}

// The second floor: the notes' bytes through a secure channel over the same link, pages of 64
// notes, handshake included. Answers the seconds taken.
double bare_channel_seconds(const Device& laptop, const Device& desktop, milliseconds delay) {
  const VaultId vault = laptop.vault.vault_id();
  const auto start = std::chrono::steady_clock::now();
  auto [sent, received] = over_loopback(
      [&](asio::ip::tcp::socket socket) { return send_pages(std::move(socket), laptop, desktop, vault); },
      [&](asio::ip::tcp::socket socket) { return receive_pages(std::move(socket), desktop, laptop, vault); }, delay);
  if (!sent || !received) std::abort();
  return seconds_since(start);
}

// The push's mean seconds by (sealed, delay), for the pull's ratio.
std::map<std::pair<bool, std::int64_t>, double> push_seconds;

// Each round measures the floor just before the sync, so that both meet the same load on the
// machine: the figure is the sync's time, beside it the floor's and the ratio of the two, and the
// peak of resident memory above where the sync began. Arguments: pull (0 or 1), sealed (0 or 1),
// the delay each way in ms.
void BM_FirstSyncOf10000Notes(benchmark::State& state) {
  const Dialling dialling = state.range(0) != 0 ? Dialling::Pull : Dialling::Push;
  const bool sealed = state.range(1) != 0;
  const milliseconds delay(state.range(2));
  Device& holder = laptop(kNotes, sealed);
  double synced = 0;
  double floor = 0;
  double growth_mib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Device desktop = fresh_desktop(holder);
    floor += bare_insert_seconds(sealed) + bare_channel_seconds(holder, desktop, delay);
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM measures from here
    const std::uint64_t before = status_kib("VmRSS:");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (sync_once(holder, desktop, dialling, delay) != kNotes) state.SkipWithError("not every note was sent");
    synced += seconds_since(start);
    growth_mib = std::max(growth_mib, static_cast<double>(status_kib("VmHWM:") - before) / 1024);
  }
  const auto rounds = static_cast<double>(state.iterations());
  state.SetLabel(fmt::format("{} {}{}", dialling == Dialling::Push ? "push" : "pull", sealed ? "sealed" : "plain",
                             delay.count() > 0 ? fmt::format(" {} ms each way", delay.count()) : ""));
  state.counters["floor_ms"] = 1000 * floor / rounds;
  state.counters["x_floor"] = synced / floor;
  state.counters["rss_growth_both_MiB"] = growth_mib;
  const std::pair<bool, std::int64_t> kind{sealed, delay.count()};
  if (dialling == Dialling::Push) {
    push_seconds[kind] = synced / rounds;
  } else if (push_seconds.contains(kind)) {
    state.counters["x_push"] = synced / rounds / push_seconds[kind];
  }
}
// Each push before its pull.
BENCHMARK(BM_FirstSyncOf10000Notes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->ArgNames({"pull", "sealed", "delay_ms"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 10})
    ->Args({1, 0, 10})
    ->Args({0, 1, 10})
    ->Args({1, 1, 10});

std::map<std::size_t, double> later_sync_seconds;  // by vault size, for the larger one's ratio

// After a first sync, 10 notes edited on the laptop as the editor saves them (recording the
// desktop's bases), then the next sync; at 1,000 notes and at 10,000.
void BM_SyncAfter10NotesChanged(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  Device& from = laptop(count);
  Device desktop = fresh_desktop(from);
  sync_once(from, desktop);
  const auto listed = vault::list_notes(from.vault, ItemKind::Note);
  if (!listed || listed->size() != count) std::abort();
  std::size_t round = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (std::size_t i = 0; i < kChanged; ++i) {
      const auto& [id, meta] = (*listed)[(round * 131 + i * 997) % count];
      if (!notes::write_note_text(from.vault, id, meta.title, note_text(i, fmt::format("edit {}", round)))) {
        std::abort();
      }
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (sync_once(from, desktop) != kChanged) state.SkipWithError("not only the changed notes were sent");
    total += seconds_since(start);
  }
  const double mean = total / static_cast<double>(state.iterations());
  later_sync_seconds[count] = mean;
  if (count != kFewNotes && later_sync_seconds.contains(kFewNotes)) {
    state.counters["x_1000_notes"] = mean / later_sync_seconds[kFewNotes];
  }
}
BENCHMARK(BM_SyncAfter10NotesChanged)->Unit(benchmark::kMillisecond)->Arg(kFewNotes)->Arg(kNotes)->Iterations(10);

// The moments one device's progress line changed, and the longest time it stood still between two
// of them, from the start of the sync to its end.
class ProgressClock {
 public:
  ProgressReporter reporter() {
    return [this](const TransferProgress& progress) {
      std::lock_guard lock(mutex_);
      // A report of the same counts again leaves the line as it was.
      if (last_ && *last_ == progress) return;
      last_ = progress;
      moments_.push_back(std::chrono::steady_clock::now());
    };
  }
  // From `start`, or, without it, from the line's first progress (before it the line says the
  // run has started).
  double longest_standstill_seconds(std::optional<std::chrono::steady_clock::time_point> start,
                                    std::chrono::steady_clock::time_point end) const {
    std::lock_guard lock(mutex_);
    if (moments_.empty()) return 0;
    double longest = 0;
    auto previous = start.value_or(moments_.front());
    for (const auto moment : moments_) {
      longest = std::max(longest, std::chrono::duration<double>(moment - previous).count());
      previous = moment;
    }
    return std::max(longest, std::chrono::duration<double>(end - previous).count());
  }

 private:
  mutable std::mutex mutex_;
  std::optional<TransferProgress> last_;
  std::vector<std::chrono::steady_clock::time_point> moments_;
};

// A device that joined the laptop's vault: a copy of its file, so both hold every note alike and
// the first sync sends none of them (its line reads "0 of 0" throughout).
Device joined_desktop(Device& with) {
  const fs::path path = bench_path("joined.vault");
  fs::remove(path);
  fs::copy_file(with.path, path);
  auto opened = vault::open_vault(path, "bench");
  if (!opened) std::abort();
  Device desktop{path, std::move(*opened)};
  pair(desktop, with);
  pair(with, desktop);
  return desktop;
}

// The longest time either device's progress line stands still in a first sync of 10,000 notes,
// from the start and from its first progress report:
// into an empty vault (0), between two devices that hold the same notes, as after a join (1), and
// the same when every note has a checkpoint in its history (2). Beside it the floor: every note
// read and opened once, the least a pass over them all costs.
void BM_FirstSyncLongestStandstill(benchmark::State& state) {
  const bool joined = state.range(0) >= 1;
  Device& from = state.range(0) == 2 ? laptop_with_history() : laptop();
  double longest = 0;
  double longest_in_progress = 0;
  double floor = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Device desktop = joined ? joined_desktop(from) : fresh_desktop(from);
    const auto floor_start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bench::bare_list_notes(from.vault));
    floor = std::max(floor, seconds_since(floor_start));
    state.ResumeTiming();
    ProgressClock laptop_line;
    ProgressClock desktop_line;
    const auto start = std::chrono::steady_clock::now();
    sync_once(from, desktop, Dialling::Push, milliseconds(0), laptop_line.reporter(), desktop_line.reporter());
    const auto end = std::chrono::steady_clock::now();
    longest = std::max({longest, laptop_line.longest_standstill_seconds(start, end),
                        desktop_line.longest_standstill_seconds(start, end)});
    longest_in_progress = std::max({longest_in_progress, laptop_line.longest_standstill_seconds(std::nullopt, end),
                                    desktop_line.longest_standstill_seconds(std::nullopt, end)});
  }
  state.counters["standstill_ms"] = 1000 * longest;
  state.counters["standstill_after_first_progress_ms"] = 1000 * longest_in_progress;
  state.counters["floor_read_all_ms"] = 1000 * floor;
}
BENCHMARK(BM_FirstSyncLongestStandstill)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Arg(2)->Iterations(2);

}  // namespace
}  // namespace tsl::sync
