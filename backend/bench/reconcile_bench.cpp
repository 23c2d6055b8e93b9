// Reconcile costs. The three-way merge of a 1 MB note edited apart on both sides, beside
// `git merge-file` on the same three files in the same run (the goal: no slower than git). And the
// intake of one page of 64 notes of 100 KB, each edited on both sides and merged cleanly, on a
// sealed vault, beside the bare floor of sealing and writing those 64 notes one transaction each
// (the goal: well under the 30 s a waiting peer allows, under 2 s here).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "base/bytes.h"
#include "db/changes.h"
#include "sync/exchange/apply_note.h"
#include "sync/exchange/merge.h"
#include "sync_store/bases.h"
#include "sync_store/codecs.h"
#include "sync_store/records.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::sync {
namespace {

std::filesystem::path bench_path(std::string_view name) {
  return std::filesystem::temp_directory_path() / fmt::format("tsl-bench-reconcile-{}-{}", name, getpid());
}

// A note of about `bytes` in lines of some 60 bytes; `edit` changes each line whose number ends in
// that remainder of 100, so two editors with remainders far apart never touch each other's lines.
std::string note_text(std::size_t bytes, int edit = -1) {
  std::string text;
  for (std::size_t line = 0; text.size() < bytes; ++line) {
    const bool edited = edit >= 0 && line % 100 == static_cast<std::size_t>(edit);
    text += fmt::format("line {:07} of the note{}, with words to make it longer\n", line, edited ? " (edited)" : "");
  }
  return text;
}

struct Versions {
  std::string base = note_text(1'000'000);
  std::string ours = note_text(1'000'000, 10);
  std::string theirs = note_text(1'000'000, 60);
};

const Versions& one_megabyte() {
  static const Versions versions;
  return versions;
}

void BM_Merge3OneMegabyteNote(benchmark::State& bench) {
  const Versions& v = one_megabyte();
  for (auto _ : bench) {
    const MergeOutcome outcome = merge3(v.ours, v.theirs, v.base);
    if (outcome.kind != MergeKind::Merged) bench.SkipWithError("the edits should merge cleanly");
    benchmark::DoNotOptimize(outcome.text.view().data());
  }
}
BENCHMARK(BM_Merge3OneMegabyteNote)->Unit(benchmark::kMillisecond);

// The same merge by git, from the files to its merged text on a pipe.
void BM_GitMergeFileOneMegabyteNote(benchmark::State& bench) {
  const Versions& v = one_megabyte();
  const auto dir = bench_path("git");
  std::filesystem::create_directories(dir);
  for (const auto& [name, text] : {std::pair{"base", &v.base}, {"ours", &v.ours}, {"theirs", &v.theirs}}) {
    std::ofstream(dir / name, std::ios::binary) << *text;
  }
  const std::string command = fmt::format("cd '{}' && git merge-file -p ours base theirs", dir.string());
  std::string out;
  for (auto _ : bench) {
    FILE* pipe = popen(command.c_str(), "r");
    out.clear();
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    if (pclose(pipe) != 0) bench.SkipWithError("git merge-file reported conflicts or failed");
    benchmark::DoNotOptimize(out.data());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GitMergeFileOneMegabyteNote)->Unit(benchmark::kMillisecond);

constexpr std::size_t kPageNotes = 64;
constexpr std::size_t kNoteBytes = 100'000;

// A sealed vault paired with one device, and the page that device sends: 64 notes it edited,
// which this device edited too since they last agreed.
class Page {
 public:
  explicit Page(std::string_view name)
      : dir_(bench_path(name)), vault_((std::filesystem::create_directories(dir_),
                                        vault::create_vault(dir_ / "page.vault", "bench", std::nullopt).value())) {
    sync_store::PeerRecord record;
    record.name = "other";
    record.paired_at = "2024-01-01T00:00:00Z";
    if (!vault_.connection().put_sync_peer_row(sync_store::seal_peer_record(vault_, peer_, record).value())) std::abort();
    for (std::size_t i = 0; i < kPageNotes; ++i) {
      ids_.push_back(new_item_id().value());
      NoteBody body;
      body.id = item_id_hex(ids_.back());
      body.title = fmt::format("note {}", i);
      body.content = theirs_;
      body.created = body.updated = "2024-01-01T00:00:00Z";
      received_.push_back(std::move(body));
    }
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page() { std::filesystem::remove_all(dir_); }

  // Every note back to this device's version, with the base both devices last agreed on.
  void reset() {
    for (std::size_t i = 0; i < kPageNotes; ++i) {
      vault::NoteMeta meta;
      meta.title = received_[i].title;
      meta.created = meta.updated = "2024-01-01T00:00:00Z";
      meta.auto_checkpoint = true;
      if (!vault::put_note_item(vault_, ids_[i], meta, ours_)) std::abort();
      const sync_store::BaseRecord base{1, meta.title, base_};
      if (!vault_.connection().put_sync_base_row(sync_store::seal_sync_base(vault_, ids_[i], peer_, base).value())) {
        std::abort();
      }
    }
  }

  vault::Vault& vault() { return vault_; }
  const PeerId& peer() const { return peer_; }
  const std::vector<ItemId>& ids() const { return ids_; }
  const std::vector<NoteBody>& received() const { return received_; }

 private:
  std::filesystem::path dir_;
  vault::Vault vault_;
  PeerId peer_{};
  std::string base_ = note_text(kNoteBytes);
  std::string ours_ = note_text(kNoteBytes, 10);
  std::string theirs_ = note_text(kNoteBytes, 60);
  std::vector<ItemId> ids_;
  std::vector<NoteBody> received_;
};

void BM_IntakeOfAPageOf64EditedNotes(benchmark::State& bench) {
  Page page("intake");
  for (auto _ : bench) {
    bench.PauseTiming();
    page.reset();
    bench.ResumeTiming();
    ReconcileCounts counts;
    // Listed once for the page, as the exchange lists them.
    const auto others = sync_store::paired_peers_except(page.vault(), page.peer());
    if (!others) bench.SkipWithError("no list of paired devices");
    for (const auto& body : page.received()) {
      if (!others || !apply_note_body(page.vault(), page.peer(), body, false, *others, counts)) {
        bench.SkipWithError("intake failed");
      }
    }
    if (counts.merged != kPageNotes) bench.SkipWithError("every note should merge");
  }
}
BENCHMARK(BM_IntakeOfAPageOf64EditedNotes)->Unit(benchmark::kMillisecond);

// The floor: the 64 merged notes sealed and written, one transaction each, nothing else.
void BM_BareWriteOfAPageOf64Notes(benchmark::State& bench) {
  Page page("bare");
  const std::string merged = note_text(kNoteBytes, 10);
  const std::string meta = vault::encode_note_meta(vault::NoteMeta{});
  for (auto _ : bench) {
    for (const auto& id : page.ids()) {
      auto row = vault::seal_item_row(page.vault(), id, ItemKind::Note, bytes_of(meta), bytes_of(merged));
      if (!row || !db::tx_put_item(page.vault().connection(), *row)) bench.SkipWithError("write failed");
    }
  }
}
BENCHMARK(BM_BareWriteOfAPageOf64Notes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl::sync
