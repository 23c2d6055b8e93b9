// Spell checking. Every row is asynchronous: its body holds the "spelling" lock and reads
// dictionary files, so it runs in its own task and never holds up the command thread.
#include <string>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "lib/dispatch/table.h"
#include "spelling/spelling.h"

namespace tsl::dispatch {

// The closures are coroutines, so they take their arguments by value: each value then lives in the
// coroutine's own frame. `state` is a reference and must outlive the task. No body awaits
// anything, so once started it runs through to its co_return without suspending.
void add_spelling_rows(std::vector<Command>& table, const Platform& platform) {
  using arg::Required;
  using Text = Required<std::string>;
  using spelling::SpellingStatus;
  using Status = asio::awaitable<Result<SpellingStatus>>;

  // The picker is copied when the row is added, so a later change to `platform` has no effect. A
  // capture lives in the closure, not in the coroutine frame, so the closure must still exist
  // while the task runs.
  table.push_back(async_row(
      "spell_add_dictionary",
      [pick = platform.pick_open_file](AppState& state) -> Status {
        if (!pick) co_return fail(std::string(kNoFileDialog));
        co_return spelling::spell_add_dictionary(state, pick);
      }));
  table.push_back(async_row(
      "spell_add_word",
      [](AppState& state, std::string word) -> Status { co_return spelling::spell_add_word(state, word); },
      Text{"word"}));
  // Answers with its own type, so the return type is spelled out instead of using the Status
  // alias.
  table.push_back(async_row(
      "spell_check",
      [](AppState& state, std::vector<std::string> texts,
         bool markdown) -> asio::awaitable<Result<spelling::SpellCheckAnswer>> {
        co_return spelling::spell_check(state, texts, markdown);
      },
      Required<std::vector<std::string>>{"texts"}, Required<bool>{"markdown"}));
  table.push_back(async_row(
      "spell_remove_dictionary",
      [](AppState& state, std::string name) -> Status { co_return spelling::spell_remove_dictionary(state, name); },
      Text{"name"}));
  table.push_back(async_row(
      "spell_remove_word",
      [](AppState& state, std::string word) -> Status { co_return spelling::spell_remove_word(state, word); },
      Text{"word"}));
  // `active` selects between switching on and off, so one row serves both.
  table.push_back(async_row(
      "spell_set_dictionary_active",
      [](AppState& state, std::string name, bool active) -> Status {
        co_return spelling::spell_set_dictionary_active(state, name, active);
      },
      Text{"name"}, Required<bool>{"active"}));
  table.push_back(async_row("spell_status",
                            [](AppState& state) -> Status { co_return spelling::spell_status(state); }));
  // Returns a plain list of strings and not a SpellingStatus.
  table.push_back(async_row(
      "spell_suggest",
      [](AppState& state, std::string word) -> asio::awaitable<Result<std::vector<std::string>>> {
        co_return spelling::spell_suggest(state, word);
      },
      Text{"word"}));
}

}  // namespace tsl::dispatch
