// Markdown import on a folder of 10,000 notes of 2 KB in 100 folders, with 100 images of 64 KiB:
// the preview of a pick (walk, read, analyse; goal under 1 s) and of a later preview (analysis
// only), beside the floor of reading every file; the commit into a sealed vault (goal within 2x)
// beside a bare loop that seals the same rows with libsodium and inserts them with sqlite3 in one
// transaction; and the peak memory of committing 500 MiB of images (goal under 2x their size).
#include <sodium.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bare_sealing.h"
#include "import/analysis.h"
#include "import/run.h"
#include "import/scan.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::import_ {
namespace {

namespace fs = std::filesystem;

// The folder shape leans on kNotes being kFolders squared: i / kFolders then gives both 100
// folders and 100 notes in each. Changing one of the two alone alters the number of folders and
// the count the pick benchmark expects.
constexpr std::size_t kNotes = 10'000;
constexpr std::size_t kFolders = 100;
constexpr std::size_t kNoteBytes = 2'048;
constexpr std::size_t kImages = 100;
constexpr std::size_t kImageBytes = 64 * 1024;

// The process id keeps two runs at the same time from sharing, and deleting, each other's files.
fs::path bench_path(std::string_view name) {
  return fs::temp_directory_path() / fmt::format("tsl-bench-import-{}-{}", name, getpid());
}

// The temporary stream closes at the end of its statement, so the file is complete on return; the
// peak benchmark depends on that when it resizes the image right afterwards.
void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An Obsidian-like vault: front matter, links to neighbours, tags, a task and one image in every
// hundredth note, padded to 2 KB.
struct NotesFolder {
  NotesFolder() : root(bench_path("notes")) {
    fs::remove_all(root);
    std::string image(kImageBytes, '\0');
    for (std::size_t i = 0; i < kImages; ++i) {
      // Random bytes make every image different in content, not just in name.
      randombytes_buf(image.data(), image.size());
      write_file(root / "attachments" / fmt::format("image {}.png", i), image);
    }
    for (std::size_t i = 0; i < kNotes; ++i) {
      // The modulo wraps the links round so that each has a target: note 9999 points to Note 0 and
      // Note 1.
      std::string text = fmt::format(
          "---\ntitle: Note {}\ntags: [bench, folder-{}]\ncreated: 2024-01-05 10:00\nstatus: open\n---\n"
          "# Note {}\n\nSee [[Note {}]] and [[Note {}|the next one]] with #topic-{} and `code [[x]]`.\n"
          "- [/] A task in progress\n",
          i, i / kFolders, i, (i + 1) % kNotes, (i + 2) % kNotes, i % 50);
      // Each image is embedded exactly once: note 300 gets image 3.png, and notes 301 to 399 get
      // none.
      if (i % (kNotes / kImages) == 0) text += fmt::format("![[image {}.png|300]]\n", i / (kNotes / kImages));
      while (text.size() < kNoteBytes) text += "Some words of a paragraph that carries the note to its size.\n";
      // Cutting to one byte less leaves room for the newline, so each note is exactly 2,048 bytes
      // and still ends in a complete line. The cut falls in the filler, since the links and the
      // embed sit well before it.
      text.resize(kNoteBytes - 1);
      text += '\n';
      write_file(root / fmt::format("Folder {:02}", i / kFolders) / fmt::format("Note {}.md", i), text);
    }
  }
  ~NotesFolder() { fs::remove_all(root); }

  fs::path root;
};

// Built on the first call and shared by the benchmarks that use it, then deleted when the process
// exits. Callers ask for it before their timed loop, so writing the folder is not measured; they
// must leave it unchanged for the next one.
const NotesFolder& notes_folder() {
  static const NotesFolder folder;
  return folder;
}

ScanBatch scanned(const ImportSource& source) {
  auto batch = scan_source(source);
  if (!batch) std::abort();
  return std::move(*batch);
}

void BM_ImportPick_10kNotes(benchmark::State& state) {
  const FolderSource source(notes_folder().root);
  for (auto _ : state) {
    const ScanBatch batch = scanned(source);
    ImportPreview preview =
        build_import_preview(batch, ImportFormat::Obsidian, analyse_import(batch, ImportFormat::Obsidian, {}), {});
    // The expected count is 10,100: a note for each of the 10,000 files and one for each of the
    // 100 numbered folders. The attachments folder adds none.
    if (preview.counts.notes != kNotes + kFolders) state.SkipWithError("the preview misses notes");
    benchmark::DoNotOptimize(preview);
  }
}

void BM_ImportPreview_10kNotes(benchmark::State& state) {
  // The scan stays outside the loop, so the iterations time analysis and preview building alone,
  // repeated on the same batch.
  const ScanBatch batch = scanned(FolderSource(notes_folder().root));
  ImportOptions options;
  options.strip_numeric_prefixes = true;
  for (auto _ : state) {
    ImportPreview preview =
        build_import_preview(batch, ImportFormat::Obsidian, analyse_import(batch, ImportFormat::Obsidian, options), {});
    benchmark::DoNotOptimize(preview);
  }
}

// The floor of a pick: every file of the folder read once, nothing done with it.
void BM_ImportPickFloor_ReadEveryFile(benchmark::State& state) {
  const fs::path root = notes_folder().root;
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      // Images are passed over here, so the sum covers the 10,000 notes, about 20 MB.
      if (!entry.is_regular_file() || entry.path().extension() != ".md") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      bytes += text.size();
    }
    // Using the sum keeps the compiler from dropping the work whose result nobody reads.
    benchmark::DoNotOptimize(bytes);
  }
}

// The file of the previous iteration is removed first, so each commit starts from an empty vault.
// The earlier Vault must already be destroyed; declaring it inside the loop body sees to that.
vault::Vault fresh_vault(const fs::path& path) {
  fs::remove(path);
  auto made = vault::create_vault(path, "bench", std::nullopt);
  if (!made) std::abort();
  return std::move(*made);
}

ImportPlan at_root() {
  ImportPlan plan;
  plan.default_target = RootTarget{};
  return plan;
}

void BM_ImportCommit_10kNotes100Images(benchmark::State& state) {
  const FolderSource source(notes_folder().root);
  const ScanBatch batch = scanned(source);
  const fs::path path = bench_path("commit.vault");
  for (auto _ : state) {
    state.PauseTiming();
    vault::Vault vault = fresh_vault(path);
    // Creating the vault is not timed, but closing it is, because it is destroyed at the end of
    // the body with the clock running. The floor has the same layout, so the two stay comparable.
    state.ResumeTiming();
    auto result = run_import(vault, source, batch, ImportFormat::Obsidian, at_root(), [](const ImportProgress&) {});
    if (!result || result->images != kImages) state.SkipWithError("the commit failed");
  }
  fs::remove(path);
}

// One item as the bare loop seals it: its kind, metadata and body.
struct PlainItem {
  ItemId id;
  ItemKind kind;
  std::string meta;
  std::string body;
};

// The same notes and images, sealed and inserted with nothing of ours in between.
void bare_insert(vault::Vault& vault, const std::vector<PlainItem>& items) {
  sqlite3* db = vault.connection().handle();
  // One transaction around the whole loop means one commit for all rows instead of one for each.
  sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT OR REPLACE INTO items (id, kind, enc, meta_nonce, meta, body_nonce, body) "
                     "VALUES (?1, ?2, 1, ?3, ?4, ?5, ?6)",
                     -1, &insert, nullptr);
  // SQLITE_STATIC makes SQLite keep the pointers without copying, so these arrays and the two
  // sealed buffers must stay intact until the step is done. The next item may overwrite them, as
  // all six parameters are bound again before its step.
  std::uint8_t meta_nonce[24];
  std::uint8_t body_nonce[24];
  for (const PlainItem& item : items) {
    const auto meta = bench::bare_seal(item.meta, vault, item.id, 0, 256, meta_nonce);
    const auto body = bench::bare_seal(item.body, vault, item.id, 1, 4096, body_nonce);
    sqlite3_bind_blob(insert, 1, item.id.bytes.data(), 16, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 2, static_cast<std::int64_t>(item.kind));
    sqlite3_bind_blob(insert, 3, meta_nonce, 24, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 4, meta.data(), static_cast<int>(meta.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 5, body_nonce, 24, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 6, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    // Without the reset, SQLite would refuse the binds of the next item.
    sqlite3_reset(insert);
  }
  // The statement belongs to the vault's connection and has to be gone before that connection
  // closes.
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Ids, metadata and bodies, image bytes included, are prepared in memory before the loop, so only
// sealing and inserting are timed. The same ids serve each iteration because each one gets a fresh
// vault.
void BM_ImportCommitFloor_BareSealedInserts(benchmark::State& state) {
  const ScanBatch batch = scanned(FolderSource(notes_folder().root));
  std::vector<PlainItem> items;
  for (const ScannedNote& note : batch.notes) {
    vault::NoteMeta meta;
    meta.title = note.path;
    meta.created = meta.updated = "2024-01-05T10:00:00Z";
    meta.auto_checkpoint = true;
    items.push_back(PlainItem{new_item_id().value(), ItemKind::Note, vault::encode_note_meta(meta),
                              note.body});
  }
  for (const ScannedFile& file : batch.files) {
    std::ifstream in(notes_folder().root / file.path, std::ios::binary);
    const vault::BlobMeta meta{1, "image/png", static_cast<std::int64_t>(file.size), "2024-01-05T10:00:00Z"};
    items.push_back(PlainItem{new_item_id().value(), ItemKind::Blob, vault::encode_blob_meta(meta),
                              std::string((std::istreambuf_iterator<char>(in)), {})});
  }
  const fs::path path = bench_path("bare.vault");
  for (auto _ : state) {
    state.PauseTiming();
    vault::Vault vault = fresh_vault(path);
    state.ResumeTiming();
    bare_insert(vault, items);
  }
  fs::remove(path);
}

// Resident memory: the high-water mark is reset first, so it tells this commit's peak alone.
std::uint64_t status_kib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The parse skips the blanks after the field and stops at the unit: "VmRSS:   51200 kB" gives
    // 51200. A field that is not found gives 0.
    if (line.starts_with(field)) return std::strtoull(line.c_str() + field.size(), nullptr, 10);
  }
  return 0;
}

void BM_ImportCommitPeakMemory_500MiBImages(benchmark::State& state) {
  constexpr std::size_t kCount = 16;
  // The division is exact: 16 images of 32,768,000 bytes, or 31.25 MiB each, make 500 MiB.
  constexpr std::uint64_t kEach = 500 * 1024 * 1024 / kCount;
  const fs::path root = bench_path("images");
  fs::remove_all(root);
  std::string gallery;
  std::string head(4096, '\0');
  for (std::size_t i = 0; i < kCount; ++i) {
    randombytes_buf(head.data(), head.size());
    const fs::path image = root / fmt::format("p{:02}.png", i);
    write_file(image, head);
    // Growing the file pads it with zeros, so the full size never passes through this process's
    // memory during setup. The random head still makes each image distinct.
    fs::resize_file(image, kEach);
    gallery += fmt::format("![p{}](p{:02}.png)\n", i, i);
  }
  write_file(root / "Gallery.md", gallery);
  const FolderSource source(root);
  const ScanBatch batch = scanned(source);
  const fs::path path = bench_path("peak.vault");
  double peak_mib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vault::Vault vault = fresh_vault(path);
    // Writing 5 makes Linux lower the high-water mark to the current resident size. It comes after
    // the scan and the vault's creation, so their memory counts towards the start and not the
    // growth.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t before = status_kib("VmRSS:");
    state.ResumeTiming();
    auto result = run_import(vault, source, batch, ImportFormat::Plain, at_root(), [](const ImportProgress&) {});
    if (!result || result->images != kCount) state.SkipWithError("the commit failed");
    peak_mib = static_cast<double>(status_kib("VmHWM:") - before) / 1024;
  }
  state.counters["images_MiB"] = 500;
  state.counters["peak_growth_MiB"] = peak_mib;
  // Growth divided by image size: 750 MiB would give 1.5, within the goal of 2.
  state.counters["peak_per_image_byte"] = peak_mib / 500;
  fs::remove(path);
  fs::remove_all(root);
}

BENCHMARK(BM_ImportPick_10kNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPreview_10kNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPickFloor_ReadEveryFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCommit_10kNotes100Images)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportCommitFloor_BareSealedInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
// One iteration, since each pass overwrites the peak, and memory kept from an earlier commit would
// raise the starting point and hide growth.
BENCHMARK(BM_ImportCommitPeakMemory_500MiBImages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tsl::import_
