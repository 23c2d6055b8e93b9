#pragma once
// The spelling folder on disk: the installed dictionaries in "dictionaries" and the settings
// file "spelling.json", and the loaded state built from them.
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "spelling/spelling.h"
#include "spelling/spelling_state.h"

namespace tsl::spelling {

inline constexpr std::string_view kLogTarget = "tessaline_lib::spelling";

// "dictionaries" inside the spelling folder.
std::filesystem::path dictionaries_folder(const std::filesystem::path& folder);
// Names of the installed pairs (NAME.aff beside a regular NAME.dic), in byte order; a folder that
// cannot be listed has none.
std::vector<std::string> list_dictionaries(const std::filesystem::path& folder);
// Creates the folders when needed, reads the settings and loads the dictionaries.
Result<SpellingState> load_spelling(const std::filesystem::path& folder);
// Rebuilds the dictionaries list from the files; a pair that fails is logged and left out.
void load_dictionaries(SpellingState& state);
// Writes the inactive and personal sets to "spelling.json".
Result<void> save_spelling(const SpellingState& state);
SpellingStatus spelling_status(const SpellingState& state);

}  // namespace tsl::spelling
