// Spell checking. Every row is asynchronous: its body holds the "spelling" lock and reads
// dictionary files, so it runs in its own task and never holds up the command thread.
#include "spelling/rows.h"

#include <string>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "dispatch/platform.h"
#include "spelling/spelling.h"

namespace tsl::spelling {

// Each row pairs a command name with a coroutine that makes one plain call and returns its result.
// Arguments arrive by value, so the coroutine owns its strings and does not depend on the
// caller's.
void add_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform) {
  using dispatch::async_row;
  using dispatch::arg::Required;
  using Text = Required<std::string>;
  using Status = asio::awaitable<Result<SpellingStatus>>;

  // Copies the picker into the row, so the row needs no reference to platform after add_rows has
  // returned. An empty picker is answered with an error before spell_add_dictionary could call it.
  table.push_back(async_row("spell_add_dictionary", [pick = platform.pick_open_file](AppState& state) -> Status {
    if (!pick) co_return fail(std::string(dispatch::kNoFileDialog));
    co_return spell_add_dictionary(state, pick);
  }));
  table.push_back(async_row(
      "spell_add_word", [](AppState& state, std::string word) -> Status { co_return spell_add_word(state, word); },
      Text{"word"}));
  // The descriptors after the lambda follow the order of its parameters behind state: "texts"
  // fills texts, "markdown" fills markdown.
  table.push_back(async_row(
      "spell_check",
      [](AppState& state, std::vector<std::string> texts, bool markdown) -> asio::awaitable<Result<SpellCheckAnswer>> {
        co_return spell_check(state, texts, markdown);
      },
      Required<std::vector<std::string>>{"texts"}, Required<bool>{"markdown"}));
  table.push_back(async_row(
      "spell_remove_dictionary",
      [](AppState& state, std::string name) -> Status { co_return spell_remove_dictionary(state, name); },
      Text{"name"}));
  table.push_back(async_row(
      "spell_remove_word",
      [](AppState& state, std::string word) -> Status { co_return spell_remove_word(state, word); }, Text{"word"}));
  // Here the two descriptors differ in type as their parameters do: "name" is a string, "active" a
  // bool.
  table.push_back(async_row(
      "spell_set_dictionary_active",
      [](AppState& state, std::string name, bool active) -> Status {
        co_return spell_set_dictionary_active(state, name, active);
      },
      Text{"name"}, Required<bool>{"active"}));
  table.push_back(async_row("spell_status", [](AppState& state) -> Status { co_return spell_status(state); }));
  // Answers a list of words instead of the status, hence its own return type.
  table.push_back(async_row(
      "spell_suggest",
      [](AppState& state, std::string word) -> asio::awaitable<Result<std::vector<std::string>>> {
        co_return spell_suggest(state, word);
      },
      Text{"word"}));
}

}  // namespace tsl::spelling
