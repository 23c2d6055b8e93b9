// Writes a plain vault holding many notes, for the cold-start measurement of the window:
//   make_notes_vault <vault file> <notes> <text bytes per note> [words|tasks]
// With "words", each note's lines are drawn from a vocabulary of made-up words (word k of it is
// the syllables of k's digits, see `vocabulary_word`), so that a search keeps some notes and
// some lines, as it does in a real vault. "tasks" is the same with the three notes after the first
// holding 7,007 unfinished task lines between them instead, many of one text, as a list of chores does.
// The notes are nested in groups of ten like a real tree, and written in one transaction, which
// takes a fraction of a second where creating them one by one would take minutes.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/ids.h"
#include "db/changes.h"
#include "notes/tree_operations.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::bench {
namespace {

std::optional<std::size_t> count_of(std::string_view text) {
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A Markdown text of about `size` bytes that names its note, so no two bodies are alike.
std::string note_text(std::size_t index, std::size_t size) {
  std::string text = fmt::format("# Note {}\n\n", index);
  while (text.size() < size) text += "Some words of a paragraph, a [link](https://example.org) and `code`.\n";
  text.resize(size);
  return text;
}

constexpr std::string_view kSyllables[] = {"ba", "ke", "li", "mo", "nu", "ra", "se", "ti", "vo", "za"};
constexpr std::size_t kVocabulary = 2000;

// Word k of the vocabulary: its decimal digits, lowest first, each as a syllable ("ba" for 0).
std::string vocabulary_word(std::size_t k) {
  std::string word;
  do {
    word += kSyllables[k % 10];
    k /= 10;
  } while (k > 0);
  return word;
}

// A text of about `size` bytes of vocabulary words, eight a line, in an order fixed by the index.
std::string word_text(std::size_t index, std::size_t size) {
  std::string text = fmt::format("# Note {}\n\n", index);
  std::uint64_t state = index * 2654435761u + 1;
  for (std::size_t word = 1; text.size() < size; ++word) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    text += vocabulary_word(static_cast<std::size_t>(state >> 33) % kVocabulary);
    text += word % 8 == 0 ? '\n' : ' ';
  }
  text.resize(size);
  return text;
}

constexpr std::size_t kTaskNotes = 3;
constexpr std::size_t kTaskLines = 7'007;

// One of the task notes: its share of the task lines, each naming a chore of a few hundred, so
// that the same text comes back on many lines, and now and then a finished one between them.
std::string task_text(std::size_t which) {
  std::string text = fmt::format("# Chores {}\n\n", which);
  const std::size_t lines = kTaskLines / kTaskNotes + (which < kTaskLines % kTaskNotes ? 1 : 0);
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t chore = (line * 37 + which) % 300;
    text += fmt::format("- [ ] {} {} #tag[chores]\n", vocabulary_word(chore), vocabulary_word(line % 7));
    if (line % 10 == 9) text += "- [x] done already\n";
  }
  return text;
}

enum class Texts { Plain, Words, Tasks };

std::string text_of(Texts texts, std::size_t index, std::size_t size) {
  if (texts == Texts::Plain) return note_text(index, size);
  if (texts == Texts::Tasks && index >= 1 && index <= kTaskNotes) return task_text(index - 1);
  return word_text(index, size);
}

Result<void> make_vault(const std::filesystem::path& path, std::size_t count, std::size_t text_bytes, Texts texts) {
  std::filesystem::remove(path);
  auto vault = vault::create_vault(path, std::nullopt, std::nullopt);
  if (!vault) return vault.failure();
  std::vector<db::ItemRow> rows;
  rows.reserve(count);
  std::string group_parent;
  for (std::size_t i = 0; i < count; ++i) {
    auto id = new_item_id();
    if (!id) return id.failure();
    // The first of each ten is a root, last among the roots; the nine after it are its children.
    const bool root = i % 10 == 0;
    std::optional<std::string_view> parent;
    if (!root) parent = group_parent;
    const auto sort = static_cast<std::int64_t>(root ? i / 10 : i % 10 - 1);
    const vault::NoteMeta meta = notes::build_new_note_meta(fmt::format("Note {}", i), parent, sort, true);
    auto row = vault::seal_item_row(*vault, *id, ItemKind::Note, bytes_of(vault::encode_note_meta(meta)),
                                    bytes_of(text_of(texts, i, text_bytes)));
    if (!row) return row.failure();
    rows.push_back(std::move(*row));
    if (root) group_parent = item_id_hex(*id);
  }
  return db::tx_put_items(vault->connection(), rows);
}

}  // namespace
}  // namespace tsl::bench

int main(int argc, char** argv) {
  using tsl::bench::Texts;
  const std::string_view mode = argc == 5 ? argv[4] : "";
  const Texts texts = mode == "words" ? Texts::Words : mode == "tasks" ? Texts::Tasks : Texts::Plain;
  const bool known = argc == 4 || (argc == 5 && texts != Texts::Plain);
  const auto count = known ? tsl::bench::count_of(argv[2]) : std::nullopt;
  const auto text_bytes = known ? tsl::bench::count_of(argv[3]) : std::nullopt;
  if (!count || !text_bytes) {
    std::fprintf(stderr, "usage: make_notes_vault <vault file> <notes> <text bytes per note> [words|tasks]\n");
    return 2;
  }
  if (auto made = tsl::bench::make_vault(argv[1], *count, *text_bytes, texts); !made) {
    std::fprintf(stderr, "make_notes_vault: %s\n", made.error().c_str());
    return 1;
  }
  return 0;
}
