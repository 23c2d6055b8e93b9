// Markdown export of a sealed vault of 10,000 notes of 2 KB each, a hundred of which link an
// image, with 50 MiB and with 200 MiB of images. Beside it the floor: the same bytes, notes and
// images, written as plain files from memory into the same kind of tree. Each export also reports
// the peak of its resident memory above where it started, which must not follow the images'
// total: the images are written one at a time.
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "db/changes.h"
#include "export/export_markdown.h"
#include "base/bytes.h"
#include "base/fd.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::export_ {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNotes = 10'000;
constexpr std::size_t kNoteBytes = 2'048;
constexpr std::size_t kFolders = 100;  // top-level notes, each with 99 children
constexpr std::size_t kImageBytes = 2 * 1024 * 1024;
constexpr std::size_t kMiB = 1024 * 1024;

fs::path bench_path(std::string_view name) {
  return fs::temp_directory_path() / fmt::format("tsl-bench-export-{}-{}", name, getpid());
}

std::vector<std::uint8_t> bytes_vector(std::string_view text) { return {text.begin(), text.end()}; }

// Kilobytes of a /proc/self/status line such as "VmHWM:".
std::size_t status_kib(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::stoul(line.substr(key.size()));
  }
  return 0;
}

// Lets VmHWM measure from now on.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The notes and images of the vault, as the floor writes them.
struct Material {
  std::vector<std::string> texts;
  std::vector<std::vector<std::uint8_t>> images;
};

std::string note_text(std::size_t i, const std::string& image_id) {
  std::string text = fmt::format("# Note {}  #tag[t{}]\n\nSee !deadline[2024-05-01] and +num[{}].\n", i, i % 7, i);
  if (!image_id.empty()) text += "\n![1.00,center](tsl-blob:" + image_id + " \"Figure\")\n";
  while (text.size() < kNoteBytes) text += "Some words of a paragraph, a [link](https://example.org) and `code`.\n";
  text.resize(kNoteBytes);
  return text;
}

// A sealed vault in the slot of `state`, and the material it holds.
Material make_vault(AppState& state, const fs::path& path, std::size_t image_mib) {
  fs::remove(path);
  vault::Vault vault = std::move(vault::create_vault(path, "bench", std::nullopt).value());
  Material material;
  std::mt19937_64 random(7);
  std::vector<std::string> image_ids;
  for (std::size_t i = 0; i < image_mib * kMiB / kImageBytes; ++i) {
    std::vector<std::uint8_t> bytes(kImageBytes);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const ItemId id = crypto::keyed_content_hash(vault.header().addressing_key, bytes);
    image_ids.push_back(item_id_hex(id));
    const vault::BlobMeta meta{1, "image/png", static_cast<std::int64_t>(bytes.size()), "2024-01-01T00:00:00Z"};
    std::vector<db::ItemRow> rows;
    rows.push_back(std::move(
        vault::seal_item_row(vault, id, ItemKind::Blob, bytes_vector(vault::encode_blob_meta(meta)), bytes).value()));
    (void)db::tx_put_items(vault.connection(), rows);
    material.images.push_back(std::move(bytes));
  }
  std::vector<db::ItemRow> rows;
  std::string parent;
  for (std::size_t i = 0; i < kNotes; ++i) {
    const ItemId id = new_item_id().value();
    vault::NoteMeta meta;
    meta.title = fmt::format("Note {}", i);
    meta.created = meta.updated = "2024-01-01T00:00:00Z";
    meta.sort = static_cast<std::int64_t>(i);
    if (i % (kNotes / kFolders) == 0) {
      parent = item_id_hex(id);
    } else {
      meta.parent = parent;
    }
    const std::size_t spacing = kNotes / std::max<std::size_t>(image_ids.size(), 1);
    const bool with_image = !image_ids.empty() && i % spacing == 1 && i / spacing < image_ids.size();
    material.texts.push_back(note_text(i, with_image ? image_ids[i / spacing] : std::string()));
    rows.push_back(std::move(vault::seal_item_row(vault, id, ItemKind::Note,
                                                  bytes_vector(vault::encode_note_meta(meta)),
                                                  bytes_vector(material.texts.back()))
                                 .value()));
  }
  (void)db::tx_put_items(vault.connection(), rows);
  *lock_named(state.vault).value() = std::move(vault);
  return material;
}

// An empty folder, and no write-back of earlier work left to compete with the next run.
void fresh_folder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  ::sync();
}

void BM_ExportMarkdown(benchmark::State& state) {
  const auto image_mib = static_cast<std::size_t>(state.range(0));
  const fs::path dir = bench_path(fmt::format("vault-{}", image_mib));
  fs::create_directories(dir);
  AppState app(dir / "default.vault", dir / "config.json");
  make_vault(app, dir / "bench.vault", image_mib);
  const fs::path out = dir / "out";
  double peak_mib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh_folder(out);
    ::malloc_trim(0);  // freed memory the allocator kept would hide the export's own peak
    reset_peak_memory();
    const std::size_t before = status_kib("VmRSS:");
    state.ResumeTiming();
    auto summary = export_vault_markdown(app, out);
    state.PauseTiming();
    if (!summary || summary->notes != kNotes) state.SkipWithError("the export failed");
    peak_mib = std::max(peak_mib, static_cast<double>(status_kib("VmHWM:") - before) / 1024.0);
    state.ResumeTiming();
  }
  state.counters["peak_rss_above_start_MiB"] = peak_mib;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (image_mib * kMiB + kNotes * kNoteBytes)));
  fs::remove_all(dir);
}

// The floor: the same notes and images written as files from memory, one folder per group.
void BM_PlainFileWrites(benchmark::State& state) {
  const auto image_mib = static_cast<std::size_t>(state.range(0));
  const fs::path dir = bench_path(fmt::format("floor-{}", image_mib));
  fs::create_directories(dir);
  AppState app(dir / "default.vault", dir / "config.json");
  const Material material = make_vault(app, dir / "bench.vault", image_mib);
  const fs::path out = dir / "out";
  for (auto _ : state) {
    state.PauseTiming();
    fresh_folder(out);
    state.ResumeTiming();
    fs::create_directory(out / "attachments");
    for (std::size_t i = 0; i < material.images.size(); ++i) {
      (void)write_document_file(out / "attachments" / fmt::format("image-{}.png", i), material.images[i]);
    }
    fs::path folder;
    for (std::size_t i = 0; i < kNotes; ++i) {
      if (i % (kNotes / kFolders) == 0) {
        folder = out / fmt::format("Note {}", i);
        fs::create_directory(folder);
      }
      (void)write_document_file(folder / fmt::format("Note {}.md", i), bytes_of(material.texts[i]));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (image_mib * kMiB + kNotes * kNoteBytes)));
  fs::remove_all(dir);
}

BENCHMARK(BM_ExportMarkdown)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainFileWrites)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tsl::export_
