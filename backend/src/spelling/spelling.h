#pragma once
// Spell checking: the command bodies, each taking the application state and answering its value
// or the error text. Each holds the "spelling" lock from start to answer (and no other lock), so
// spelling commands run one at a time; the first one loads the state.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_dialog.h"
#include "base/result.h"

namespace tsl {
struct AppState;
}
namespace tsl::json {
class Record;
}

namespace tsl::spelling {

struct DictionaryEntry {
  std::string name;
  bool active = false;  // not switched off; says nothing about whether the pair loads
};

// The answer of every command that reports or changes the spelling state.
struct SpellingStatus {
  std::vector<DictionaryEntry> dictionaries;  // every installed one, in byte order of name
  std::vector<std::string> personal;          // in byte order
};

const json::Record& json_record(const DictionaryEntry*);
const json::Record& json_record(const SpellingStatus*);

// Per text, the misspelled words as [start, end) in UTF-16 code units.
using SpellCheckAnswer = std::vector<std::vector<std::array<std::uint64_t, 2>>>;

// The filter the open dialog offers: its name and the extensions it lists.
using FileFilter = tsl::FileFilter;
// The open dialog for a dictionary file.
using DictionaryPicker = OpenFilePicker;

Result<SpellCheckAnswer> spell_check(AppState& app, const std::vector<std::string>& texts, bool markdown);
// At most 5 distinct suggestions over the loaded dictionaries, in their order.
Result<std::vector<std::string>> spell_suggest(AppState& app, const std::string& word);
// Adds one word (trimmed) to the personal list and to every loaded dictionary.
Result<SpellingStatus> spell_add_word(AppState& app, std::string_view word);
Result<SpellingStatus> spell_remove_word(AppState& app, std::string_view word);
Result<SpellingStatus> spell_status(AppState& app);

// Lets the user pick an .aff or .dic file, then installs the pair converted to UTF-8; the
// dialog is shown before the lock is taken. "CANCELLED" when the dialog was closed.
Result<SpellingStatus> spell_add_dictionary(AppState& app, const DictionaryPicker& pick);
Result<SpellingStatus> spell_remove_dictionary(AppState& app, std::string_view name);
Result<SpellingStatus> spell_set_dictionary_active(AppState& app, std::string_view name, bool active);

}  // namespace tsl::spelling
