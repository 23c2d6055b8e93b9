#pragma once
// The state every spelling command works on, held in the "spelling" slot of the application state
// once a spelling command has loaded it.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "spelling/checker.h"
#include "state/app_state.h"

namespace tsl::spelling {

struct Dictionary {
  std::string name;
  Checker checker;  // already knows every personal word
};

struct SpellingState : FeatureState {
  std::filesystem::path folder;
  // The dictionaries to consult: installed, not switched off and loaded, in byte order of name.
  std::vector<Dictionary> dictionaries;
  std::set<std::string> inactive;  // names switched off
  std::set<std::string> personal;  // the personal word list
};

// The state of a slot that a spelling command has loaded.
inline SpellingState& loaded_state(SpellingSlot& slot) { return static_cast<SpellingState&>(*slot.state); }

}  // namespace tsl::spelling
