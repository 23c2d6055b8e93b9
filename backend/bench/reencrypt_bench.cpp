// Verification and in-place re-encryption of a vault of 10,000 notes and 200 MiB of images:
// their time, and the growth of the process's peak resident memory against the vault file's
// size (goals: verification streams, holding one body at a time; re-encryption under twice the
// size). Verification is registered first, as the peak only ever grows.
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/random.h"
#include "state/app_state.h"
#include "vault/vault.h"
#include "vault_files/files.h"
#include "vault_files/verify.h"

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
    put(crypto::keyed_content_hash(vault.header().addressing_key, image), ItemKind::Blob, image);
  }
}

// A temporary folder holding the filled vault, installed as the current one.
class BenchVault {
 public:
  BenchVault() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tsl-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    path_ = dir_ / "bench.vault";
    state_.emplace(path_, dir_ / "config.json");
    {
      auto vault = vault_files::open_or_create_vault(path_, std::nullopt, std::nullopt);
      if (!vault) std::abort();
      fill(*vault);
    }
    if (!vault_files::install_vault(*state_, *open_vault(path_, std::nullopt), path_, std::nullopt)) std::abort();
  }
  ~BenchVault() {
    state_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  AppState& state() { return *state_; }
  std::uint64_t file_size() const { return std::filesystem::file_size(path_); }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
  std::optional<AppState> state_;
};

void report_memory(benchmark::State& bench, std::uint64_t file_size, std::uint64_t before) {
  bench.counters["vault_MiB"] = static_cast<double>(file_size) / (1 << 20);
  bench.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_bytes()) / (1 << 20);
  bench.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_bytes() - before) / (1 << 20);
}

void BM_VerifyVault(benchmark::State& bench) {
  BenchVault vault;
  std::uint64_t before = peak_rss_bytes();
  std::size_t problems = 0;
  for (auto _ : bench) {
    auto report = vault_files::verify_vault_now(vault.state());
    if (!report) bench.SkipWithError(report.error().c_str());
    // The filler metadata is no full record, so every item is reported: the walk is what counts.
    if (report) problems = report->problems.size();
  }
  report_memory(bench, vault.file_size(), before);
  bench.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_VerifyVault)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReencryptInPlace(benchmark::State& bench) {
  BenchVault vault;
  std::uint64_t file_size = vault.file_size();
  std::uint64_t before = peak_rss_bytes();
  for (auto _ : bench) {
    auto answer = vault_files::reencrypt_database(vault.state(), std::nullopt, std::nullopt, std::nullopt);
    if (!answer) bench.SkipWithError(answer.error().c_str());
  }
  report_memory(bench, file_size, before);
}
BENCHMARK(BM_ReencryptInPlace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tsl::vault
