// What the dispatcher adds to a call: get_note through it (argument reading, the hop to the
// command thread, the JSON of the answer) against the body called directly, on the same vault,
// and the bare hand-off between two threads that the hop is measured against.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include "app/command_table.h"
#include "dispatch/dispatcher.h"
#include "dispatch/platform.h"
#include "notes/note_records.h"
#include "state/vault_gate.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::dispatch {
namespace {

struct Bench {
  Bench() : state(folder() / "a.vault", folder() / "config.json") {
    auto made = vault::create_vault(folder() / "a.vault", std::nullopt, std::nullopt);
    if (!made) throw std::runtime_error(made.error());
    id.bytes.fill(0x42);
    vault::NoteMeta meta;
    meta.title = "Benchmarked";
    meta.created = meta.updated = "2024-01-01T00:00:00Z";
    if (!vault::put_note_item(*made, id, meta, std::string(2000, 'x'))) throw std::runtime_error("put note");
    **lock_named(state.vault) = std::move(*made);
  }
  ~Bench() { std::filesystem::remove_all(folder()); }

  static const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
      std::string pattern = (std::filesystem::temp_directory_path() / "tsl-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
      return std::filesystem::path(pattern);
    }();
    return path;
  }

  AppState state;
  ItemId id;
};

Bench& bench() {
  static Bench b;
  return b;
}

void BodyDirectly(benchmark::State& run) {
  Bench& b = bench();
  for (auto _ : run) {
    auto note = on_open_vault(b.state, notes::load_note_record, b.id);
    benchmark::DoNotOptimize(note);
  }
}
BENCHMARK(BodyDirectly);

void ThroughDispatcher(benchmark::State& run) {
  Bench& b = bench();
  Dispatcher dispatcher(b.state, app::command_table());
  const std::string args = fmt::format(R"({{"id":"{}"}})", item_id_hex(b.id));
  for (auto _ : run) {
    std::promise<Answer> answered;
    auto answer = answered.get_future();
    dispatcher.invoke(Invoke{"get_note", args}, [&answered](Answer a) { answered.set_value(std::move(a)); });
    auto value = answer.get();
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(ThroughDispatcher);

// The floor for the hand-off: one request to a waiting thread and its answer back, with a bare
// mutex and condition variable. ThroughDispatcher's cost above BodyDirectly should stay within
// twice this.
void BareRoundTrip(benchmark::State& run) {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t asked = 0;
  std::uint64_t answered = 0;
  bool stop = false;
  std::thread worker([&] {
    std::unique_lock held(mutex);
    for (;;) {
      changed.wait(held, [&] { return stop || asked > answered; });
      if (stop) return;
      answered = asked;
      changed.notify_all();
    }
  });
  for (auto _ : run) {
    std::unique_lock held(mutex);
    ++asked;
    changed.notify_all();
    changed.wait(held, [&] { return answered == asked; });
  }
  {
    std::lock_guard held(mutex);
    stop = true;
  }
  changed.notify_all();
  worker.join();
}
BENCHMARK(BareRoundTrip);

}  // namespace
}  // namespace tsl::dispatch
