// In-place re-encryption of a vault of 10,000 notes and 200 MiB of images: its time, and the
// process's peak resident memory against the vault file's size (the goal: under twice the size).
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lib/state/app_state.h"
#include "vault/files/files.h"
#include "vault/vault.h"

namespace tsl::vault {
namespace {

constexpr int kNotes = 10'000;
constexpr int kBlobs = 200;
constexpr std::size_t kBlobBytes = 1 << 20;

std::uint64_t peak_rss_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

void fill(Vault& vault) {
  std::vector<db::ItemRow> rows;
  std::string text(400, 'n');
  std::vector<std::uint8_t> image(kBlobBytes);
  auto put = [&](const ItemId& id, ItemKind kind, ByteView body) {
    std::string meta = R"({"v":1,"title":"note"})";
    auto row = seal_item_row(vault, id, kind, ByteView(reinterpret_cast<const std::uint8_t*>(meta.data()), meta.size()),
                             body);
    if (!row || !vault.connection().put_item_row(*row)) std::abort();
  };
  for (int i = 0; i < kNotes; ++i) {
    auto id = new_item_id();
    put(*id, ItemKind::Note, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  for (int i = 0; i < kBlobs; ++i) {
    if (!fill_random(image)) std::abort();
    put(keyed_content_hash(vault.header().addressing_key, image), ItemKind::Blob, image);
  }
}

void BM_ReencryptInPlace(benchmark::State& bench) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tsl-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::filesystem::path dir = pattern;
  std::filesystem::path path = dir / "bench.vault";
  AppState state(path, dir / "config.json");
  {
    auto vault = open_or_create_vault(path, std::nullopt, std::nullopt);
    if (!vault) std::abort();
    fill(*vault);
  }
  if (!install_vault(state, *open_vault(path, std::nullopt), path, std::nullopt)) std::abort();
  std::uint64_t file_size = std::filesystem::file_size(path);
  std::uint64_t before = peak_rss_bytes();
  for (auto _ : bench) {
    auto answer = reencrypt_database(state, std::nullopt, std::nullopt, std::nullopt);
    if (!answer) bench.SkipWithError(answer.error().c_str());
  }
  bench.counters["vault_MiB"] = static_cast<double>(file_size) / (1 << 20);
  bench.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_bytes()) / (1 << 20);
  bench.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_bytes() - before) / (1 << 20);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_ReencryptInPlace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tsl::vault
