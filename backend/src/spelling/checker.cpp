#include "spelling/checker.h"

#include <charconv>
#include <cstdint>
#include <new>

#include <hunspell.hxx>

namespace tsl::spelling {
namespace {

// The word count Hunspell sizes its table by: the first line, a byte-order mark and leading
// blanks passed over, read as a decimal number.
Result<void> check_word_count(std::string_view dic_text) {
  std::string_view line = dic_text.substr(0, dic_text.find('\n'));
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  std::uint64_t count = 0;
  const std::errc error = std::from_chars(line.data(), line.data() + line.size(), count).ec;
  if (error != std::errc() || count == 0) {
    return fail("its .dic file does not begin with the number of its words");
  }
  // Each word takes at least a character and a line break, so a larger count is not a real one;
  // it would only make Hunspell reserve memory for words that are not there.
  if (count > dic_text.size()) {
    return fail("its .dic file claims {} words but holds only {} bytes", count, dic_text.size());
  }
  return {};
}

}  // namespace

Result<Checker> Checker::load(const std::filesystem::path& aff, const std::filesystem::path& dic,
                              std::string_view dic_text) {
  if (auto counted = check_word_count(dic_text); !counted) return counted.failure();
  Hunspell* engine = new (std::nothrow) Hunspell(aff.c_str(), dic.c_str());
  if (engine == nullptr) return fail("there is not enough memory to load it");
  return Checker(engine);
}

void Checker::destroy(Hunspell* engine) { delete engine; }

bool Checker::check(const std::string& word) { return engine_->spell(word); }

std::vector<std::string> Checker::suggest(const std::string& word) { return engine_->suggest(word); }

Result<void> Checker::add(std::string_view word) {
  if (word.empty()) return fail("an empty word cannot be added");
  // In a .dic line a "/" starts the affix flags; adding the word bare would accept the wrong word.
  if (word.find('/') != std::string_view::npos) {
    return fail("{} carries affix flags, which a personal word cannot have", word);
  }
  engine_->add(std::string(word));
  return {};
}

}  // namespace tsl::spelling
