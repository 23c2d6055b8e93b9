// Checking, suggestions, the personal word list and the status.
#include <algorithm>

#include "base/unicode.h"
#include "spelling/slot.h"
#include "spelling/spelling.h"
#include "spelling/store.h"
#include "spelling/tokenizer.h"
#include "state/app_state.h"

namespace tsl::spelling {
namespace {

// Longer words cost Hunspell's suggestion search far too much to be worth an answer.
constexpr std::size_t kMaxSuggestedWordBytes = 360;
constexpr std::size_t kMaxSuggestions = 5;

// One dictionary knowing the word is enough, so text mixing the loaded languages passes.
bool accepted(std::vector<Dictionary>& dictionaries, const std::string& word) {
  return std::ranges::any_of(dictionaries, [&](Dictionary& d) { return d.checker.check(word); });
}

}  // namespace

// The answer holds one list per text, in the order given; a text without mistakes keeps an empty
// list at its place.
Result<SpellCheckAnswer> spell_check(AppState& app, const std::vector<std::string>& texts, bool markdown) {
  Result<LockGuard<SpellingSlot>> slot = lock_loaded(app);
  if (!slot) return slot.failure();
  std::vector<Dictionary>& dictionaries = loaded_state(**slot).dictionaries;
  SpellCheckAnswer answer(texts.size());
  // Without this return no dictionary could accept a word, and every word would be marked as
  // wrong.
  if (dictionaries.empty()) return answer;
  // One buffer serves all tokens, which saves building a new string for each lookup.
  std::string word;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (const SpellToken& token : spell_tokenize(texts[i], markdown)) {
      word.assign(token.word);
      if (!accepted(dictionaries, word)) answer[i].push_back({token.start, token.end});
    }
  }
  return answer;
}

Result<std::vector<std::string>> spell_suggest(AppState& app, const std::string& word) {
  Result<LockGuard<SpellingSlot>> slot = lock_loaded(app);
  if (!slot) return slot.failure();
  std::vector<std::string> result;
  // An overlong word gets an empty list, not a failure. The slot is locked first, so a failure
  // there is still reported.
  if (word.size() > kMaxSuggestedWordBytes) return result;
  for (Dictionary& dictionary : loaded_state(**slot).dictionaries) {
    for (std::string& suggestion : dictionary.checker.suggest(word)) {
      // The limit is shared and earlier dictionaries come first: if the first gives four, the
      // second can add just one that is not already listed.
      if (result.size() == kMaxSuggestions) break;
      if (std::ranges::find(result, suggestion) == result.end()) result.push_back(std::move(suggestion));
    }
  }
  return result;
}

Result<SpellingStatus> spell_add_word(AppState& app, std::string_view word) {
  Result<LockGuard<SpellingSlot>> slot = lock_loaded(app);
  if (!slot) return slot.failure();
  SpellingState& state = loaded_state(**slot);
  const std::string_view trimmed = trim_white_space(word);
  const std::vector<SpellToken> tokens = spell_tokenize(trimmed, false);
  // The checker looks up single tokens, so an entry that the tokenizer would split or shorten
  // could never match. Two tokens, none at all, or one that leaves part of the text over are
  // refused.
  if (tokens.size() != 1 || tokens.front().word != trimmed) {
    return fail("\"{}\" is not a single word", trimmed);
  }
  // A word already on the list changes nothing, so neither the file nor the checkers are touched.
  if (!state.personal.emplace(trimmed).second) return spelling_status(state);
  if (Result<void> saved = save_spelling(state); !saved) return saved.failure();
  // Every checker is given the word, which makes it a candidate for suggestions in each language
  // as well.
  for (Dictionary& dictionary : state.dictionaries) {
    if (Result<void> added = dictionary.checker.add(trimmed); !added) return added.failure();
  }
  return spelling_status(state);
}

Result<SpellingStatus> spell_remove_word(AppState& app, std::string_view word) {
  Result<LockGuard<SpellingSlot>> slot = lock_loaded(app);
  if (!slot) return slot.failure();
  SpellingState& state = loaded_state(**slot);
  // Trimmed as when adding, so the same input finds its entry again. An unknown word is no error
  // and returns the present status.
  const auto found = state.personal.find(std::string(trim_white_space(word)));
  if (found == state.personal.end()) return spelling_status(state);
  // Must come before saving and rebuilding, since both work from `state`.
  state.personal.erase(found);
  if (Result<void> saved = save_spelling(state); !saved) return saved.failure();
  // Hunspell cannot forget an added word, so the checkers are built again without it.
  load_dictionaries(state);
  return spelling_status(state);
}

// Read under the same lock as the changes, so it cannot show an addition or removal halfway
// through.
Result<SpellingStatus> spell_status(AppState& app) {
  Result<LockGuard<SpellingSlot>> slot = lock_loaded(app);
  if (!slot) return slot.failure();
  return spelling_status(loaded_state(**slot));
}

}  // namespace tsl::spelling
