// spell_check of a 100 KB note with en_US active (goal: under 150 ms), and the cost of loading a
// dictionary, which every change of the dictionaries or removal of a personal word pays again.
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "spelling/spelling.h"
#include "spelling/store.h"
#include "state/app_state.h"

namespace {

namespace fs = std::filesystem;
using namespace tsl;

// Times spell checking of a long generated note, and separately the loading of dictionaries. Each
// benchmark keeps its own Setup, a temporary folder with an application state to which the
// system's en_US dictionary is added before timing starts. A failure to add it is kept as text,
// and the benchmark then reports itself skipped instead of timing a state without the dictionary.
const fs::path kSystemDictionaries = "/usr/share/hunspell";

struct Setup {
  // Declared before app, whose initializer uses it; members are initialized in declaration order.
  // The random suffix keeps the folders of the two setups apart.
  fs::path root = fs::temp_directory_path() / ("spelling-bench-" + std::to_string(std::random_device{}()));
  AppState app{root / "vault.db", root / "config.json"};
  std::string error;

  Setup() {
    (*lock_named(app.spelling))->folder = root / "spelling";
    // The callback takes the place of a file chooser and answers at once with the fixed path.
    auto added = spelling::spell_add_dictionary(
        app, [](const spelling::FileFilter&) -> Result<std::optional<fs::path>> {
          return std::optional<fs::path>(kSystemDictionaries / "en_US.dic");
        });
    if (!added) error = added.error();
  }
  ~Setup() {
    // With an error code remove_all reports a failure instead of throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// Prose with a sprinkle of misspellings, links, code and chips: what a long note holds.
std::string note_of(std::size_t bytes) {
  static const char* const kPieces[] = {
      "The quick brown fox jumps over the lazy dog. ", "Recieve the seperate package tomorow. ",
      "See [the docs](https://example.com/docs) for details. ", "Run `make test` before you push. ",
      "#project[alpha] is due !deadline[2024-06-01] soon. ", "Don't forget the well-known rock'n'roll band. ",
      "\n```\nint main() { return 0; }\n```\n", "Élan and café are borrowed words. "};
  std::string text;
  // The fixed seed gives the same text on every run, so timings stay comparable.
  std::mt19937 random(7);
  while (text.size() < bytes) text += kPieces[random() % std::size(kPieces)];
  return text;
}

void BM_SpellCheck100KB(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; being
  // static, the setup is made once.
  static Setup setup;
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  const std::vector<std::string> texts{note_of(100 * 1024)};
  for (auto _ : state) {
    auto answer = spelling::spell_check(setup.app, texts, true);
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts[0].size()));
}
BENCHMARK(BM_SpellCheck100KB)->Unit(benchmark::kMillisecond);

void BM_LoadDictionaries(benchmark::State& state) {
  static Setup setup;
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  // Taken once and held through the loop, so locking is not part of the measured time.
  auto slot = lock_named(setup.app.spelling);
  for (auto _ : state) {
    spelling::load_dictionaries(spelling::loaded_state(**slot));
    benchmark::DoNotOptimize(spelling::loaded_state(**slot).dictionaries.size());
  }
}
BENCHMARK(BM_LoadDictionaries)->Unit(benchmark::kMillisecond);

}  // namespace
