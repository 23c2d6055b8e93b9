// The orphan sweep as start-up runs it, on a sealed vault of 10,000 notes, 10,000 snapshots and
// 1,000 blobs: once when every blob is in some stored `blobs` list (metadata only), once when
// the lists leave candidates and every text is opened and scanned. Nothing is removed, so each
// iteration sees the same vault.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "blobs/blobs.h"
#include "db/changes.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::blobs {
namespace {

constexpr std::size_t kNotes = 10'000;
constexpr std::size_t kSnapshots = 10'000;
constexpr std::size_t kBlobs = 1'000;
constexpr std::size_t kBlobBytes = 4'096;
constexpr std::size_t kTextBytes = 1'500;

std::filesystem::path bench_path(std::string_view name) {
  return std::filesystem::temp_directory_path() / fmt::format("tsl-bench-blobs-{}-{}.vault", name, getpid());
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Holder i links blob i % kBlobs in its text; `listed` says whether its meta lists it too.
vault::Vault make_vault(const std::filesystem::path& path, bool listed) {
  std::filesystem::remove(path);
  vault::Vault vault = std::move(vault::create_vault(path, "bench", std::nullopt).value());
  std::vector<db::ItemRow> rows;
  std::vector<std::string> blob_ids;
  for (std::size_t i = 0; i < kBlobs; ++i) {
    std::vector<std::uint8_t> bytes(kBlobBytes, static_cast<std::uint8_t>(i));
    bytes[0] = static_cast<std::uint8_t>(i >> 8);
    const ItemId id = crypto::keyed_content_hash(vault.header().addressing_key, bytes);
    blob_ids.push_back(item_id_hex(id));
    const vault::BlobMeta meta{1, "image/png", static_cast<std::int64_t>(bytes.size()), "2024-01-01T00:00:00Z"};
    rows.push_back(std::move(
        vault::seal_item_row(vault, id, ItemKind::Blob, bytes_of(vault::encode_blob_meta(meta)), bytes).value()));
  }
  auto text_for = [&](std::size_t i) {
    std::string text(kTextBytes, 'w');
    text += "\n![](tsl-blob:" + blob_ids[i % kBlobs] + ")\n";
    return text;
  };
  for (std::size_t i = 0; i < kNotes; ++i) {
    vault::NoteMeta meta;
    meta.title = fmt::format("note {}", i);
    meta.created = meta.updated = "2024-01-01T00:00:00Z";
    if (listed) meta.blobs = {blob_ids[i % kBlobs]};
    rows.push_back(std::move(vault::seal_item_row(vault, new_item_id().value(), ItemKind::Note,
                                                  bytes_of(vault::encode_note_meta(meta)), bytes_of(text_for(i)))
                                 .value()));
  }
  for (std::size_t i = 0; i < kSnapshots; ++i) {
    vault::SnapshotMeta meta;
    meta.note = blob_ids[i % kBlobs];
    meta.created = "2024-01-01T00:00:00Z";
    meta.note_title = "note";
    if (listed) meta.blobs = {blob_ids[i % kBlobs]};
    rows.push_back(std::move(vault::seal_item_row(vault, new_item_id().value(), ItemKind::Snapshot,
                                                  bytes_of(vault::encode_snapshot_meta(meta)), bytes_of(text_for(i)))
                                 .value()));
  }
  (void)db::tx_put_items(vault.connection(), rows);
  return vault;
}

void run_sweep(benchmark::State& state, bool listed) {
  const auto path = bench_path(listed ? "listed" : "texts");
  vault::Vault vault = make_vault(path, listed);
  for (auto _ : state) {
    auto removed = sweep_orphaned_blobs(vault);
    if (!removed || *removed != 0) state.SkipWithError("the sweep failed or removed a linked blob");
    benchmark::DoNotOptimize(removed);
  }
  std::filesystem::remove(path);
}

void BM_StartupSweep_EveryBlobListed(benchmark::State& state) { run_sweep(state, true); }
void BM_StartupSweep_TextsScanned(benchmark::State& state) { run_sweep(state, false); }

BENCHMARK(BM_StartupSweep_EveryBlobListed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupSweep_TextsScanned)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl::blobs
