// Listing opened notes through the vault against a bare loop of sqlite3 and libsodium calls over
// the same rows, in one run; and the peak memory of listing 100,000 notes.
#include <sodium.h>
#include <sqlite3.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bare_listing.h"
#include "db/changes.h"
#include "vault/vault.h"

namespace tsl::vault {
namespace {

constexpr std::size_t kMetaBytes = 200;
constexpr std::size_t kBodyBytes = 2000;

// The process id in the name keeps two runs of the program at the same time from sharing a vault
// file.
std::filesystem::path bench_path(std::string_view name) {
  return std::filesystem::temp_directory_path() / fmt::format("tsl-bench-{}-{}.vault", name, getpid());
}

// A sealed vault of `count` notes. The passphrase costs are the real default tier.
Vault make_vault(const std::filesystem::path& path, std::size_t count) {
  // Clears a file left under the same name; a missing file is no error here.
  std::filesystem::remove(path);
  Vault vault = std::move(create_vault(path, "bench", std::nullopt).value());
  std::vector<std::uint8_t> meta(kMetaBytes, 'm');
  std::vector<std::uint8_t> body(kBodyBytes, 'b');
  std::vector<db::ItemRow> rows;
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // All notes share one metadata text and one body but get their own id, so count rows of 200
    // and 2000 plaintext bytes are sealed in memory and then written by a single call.
    rows.push_back(std::move(seal_item_row(vault, new_item_id().value(), ItemKind::Note, meta, ByteView(body)).value()));
  }
  (void)db::tx_put_items(vault.connection(), rows);
  return vault;
}

// A row without a nonce gives nullopt rather than an empty view, so the two cases stay apart for
// open_sealed.
std::optional<ByteView> nonce_of(const std::optional<db::Bytes>& nonce) {
  if (!nonce) return std::nullopt;
  return ByteView(*nonce);
}

// Sealing happens inside the timed loop, so the rate covers both the cipher work and the write.
// The vault starts empty and keeps what each iteration adds: with 10000 rows an iteration, the
// third one writes into a table that already holds 20000.
void BM_InsertSealedNotes(benchmark::State& state) {
  auto path = bench_path("insert");
  Vault vault = make_vault(path, 0);
  std::vector<std::uint8_t> meta(kMetaBytes, 'm');
  std::vector<std::uint8_t> body(kBodyBytes, 'b');
  for (auto _ : state) {
    std::vector<db::ItemRow> rows;
    for (int i = 0; i < state.range(0); ++i) {
      rows.push_back(std::move(seal_item_row(vault, new_item_id().value(), ItemKind::Note, meta, ByteView(body)).value()));
    }
    benchmark::DoNotOptimize(db::tx_put_items(vault.connection(), rows));
  }
  // kIsRate divides the total by the measured time: 3 iterations of 10000 rows count as 30000
  // rows.
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}

void BM_ListOpenedNotes(benchmark::State& state) {
  auto path = bench_path("list");
  Vault vault = make_vault(path, static_cast<std::size_t>(state.range(0)));
  crypto::SealingKeys keys = vault.sealing_keys();
  for (auto _ : state) {
    auto rows = vault.connection().list_item_rows_with_bodies(ItemKind::Note);
    std::size_t opened_bytes = 0;
    for (const db::ItemRow& row : *rows) {
      auto meta = crypto::open_sealed(keys, row.meta, nonce_of(row.meta_nonce), row.enc, row.id.bytes,
                                      crypto::SealDomain::ItemMeta);
      auto body = crypto::open_sealed(keys, row.body->body, nonce_of(row.body->body_nonce), row.enc, row.id.bytes,
                                      crypto::SealDomain::ItemBody);
      // Adding up the sizes makes the result depend on each opening: 10000 notes of 200 + 2000
      // bytes come to 22000000.
      opened_bytes += meta->size() + body->size();
    }
    benchmark::DoNotOptimize(opened_bytes);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}

// Builds the same vault and reports the same counter as BM_ListOpenedNotes, so the two rates
// compare directly.
void BM_BareListNotes(benchmark::State& state) {
  auto path = bench_path("bare");
  Vault vault = make_vault(path, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bench::bare_list_notes(vault));
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tsl::vault

// Heap bytes in use and their peak, counted for every C++ allocation of this program.
namespace {
// Constant initialization sets both counters before any static initializer runs, so allocations
// made before main are counted correctly too.
std::atomic<std::size_t> heap_in_use{0};
std::atomic<std::size_t> heap_peak{0};
}  // namespace

// Replaces the global operator for the whole program. It counts the usable size of the block,
// which can exceed the size asked for, because operator delete can read that same figure back from
// the block.
void* operator new(std::size_t size) {
  // malloc may answer a request for 0 bytes with null, which the next line would take for
  // exhausted memory.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  std::size_t now = heap_in_use += malloc_usable_size(block);
  std::size_t peak = heap_peak.load();
  // A failed exchange reloads peak, so the loop ends once this thread has stored now or another
  // has stored something at least as high.
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
  return block;
}
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  // Must come before free, since the block's size can't be read afterwards.
  heap_in_use -= malloc_usable_size(block);
  std::free(block);
}
// The size passed in is ignored: subtracting it instead of the usable size would let heap_in_use
// drift upwards.
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace tsl::vault {
namespace {

// Peak memory of one listing of 100,000 notes' metadata, against the plaintext listed.
void BM_PeakMemoryListing100k(benchmark::State& state) {
  auto path = bench_path("peak");
  Vault vault = make_vault(path, 100000);
  crypto::SealingKeys keys = vault.sealing_keys();
  std::size_t plaintext = 0;
  // Taken after make_vault has returned, so its vector of 100000 sealed rows is already freed.
  // Resetting the peak to this baseline drops the setup's own high mark, and as the peak only
  // rises from there, the subtraction at the end can't go below zero.
  std::size_t baseline = heap_in_use.load();
  heap_peak = baseline;
  for (auto _ : state) {
    std::vector<SecureBytes> metas;
    auto listed = vault.connection().visit_item_meta_rows(ItemKind::Note, [&](db::ItemMetaRow&& row) -> Result<void> {
      auto meta = crypto::open_sealed(keys, row.meta, nonce_of(row.meta_nonce), row.enc, row.id.bytes,
                                      crypto::SealDomain::ItemMeta);
      if (!meta) return meta.failure();
      // Keeps each opened metadata alive until the iteration ends, so the peak includes the whole
      // listing, while the sealed rows come in one at a time.
      metas.push_back(std::move(*meta));
      return {};
    });
    benchmark::DoNotOptimize(listed);
    // For 100000 notes this is 20000000 bytes, reported as about 19.07 MiB.
    plaintext = metas.size() * kMetaBytes;
    benchmark::DoNotOptimize(metas.data());
  }
  state.counters["plaintext_MiB"] = static_cast<double>(plaintext) / (1 << 20);
  state.counters["peak_heap_MiB"] = static_cast<double>(heap_peak.load() - baseline) / (1 << 20);
  std::filesystem::remove(path);
}

// The iteration count is fixed because each iteration enlarges the vault.
BENCHMARK(BM_InsertSealedNotes)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListOpenedNotes)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListNotes)->Arg(10000)->Unit(benchmark::kMillisecond);
// One pass is enough, as the figure of interest is a maximum and not an average.
BENCHMARK(BM_PeakMemoryListing100k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tsl::vault
