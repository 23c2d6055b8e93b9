#pragma once
// What the "spelling" slot of the application state holds: the spelling folder, and once a
// spelling command has loaded it, the state every spelling command works on.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "spelling/checker.h"

namespace tsl::spelling {

struct Dictionary {
  std::string name;
  Checker checker;  // already knows every personal word
};

struct SpellingState {
  std::filesystem::path folder;
  // The dictionaries to consult: installed, not switched off and loaded, in byte order of name.
  std::vector<Dictionary> dictionaries;
  std::set<std::string> inactive;  // names switched off
  std::set<std::string> personal;  // the personal word list
};

struct SpellingSlot {
  std::filesystem::path folder;         // set by start-up; no file is touched until first use
  std::optional<SpellingState> state;   // none until a command loads it
};

}  // namespace tsl::spelling
