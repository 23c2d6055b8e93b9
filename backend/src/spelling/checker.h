#pragma once
// One Hunspell dictionary, loaded and ready to judge words. The header stays free of Hunspell's
// own so that the application state can hold checkers without pulling the library in.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

class Hunspell;

namespace tsl::spelling {

class Checker {
 public:
  // Loads the pair from its two files. `dic_text` is the .dic file's content, which the caller
  // has read already: it is checked first, because Hunspell loads a broken word list silently
  // as an empty one instead of saying so.
  static Result<Checker> load(const std::filesystem::path& aff, const std::filesystem::path& dic,
                              std::string_view dic_text);

  // True when the dictionary accepts the word.
  bool check(const std::string& word);
  // Suggestions in the dictionary's order of preference.
  std::vector<std::string> suggest(const std::string& word);
  // Adds a word, as a line of a .dic file without affix flags, which this checker cannot read.
  Result<void> add(std::string_view word);

 private:
  explicit Checker(Hunspell* engine) : engine_(engine, &destroy) {}
  static void destroy(Hunspell* engine);

  std::unique_ptr<Hunspell, void (*)(Hunspell*)> engine_;
};

}  // namespace tsl::spelling
