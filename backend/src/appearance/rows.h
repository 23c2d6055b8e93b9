#pragma once
// The appearance settings file's rows: carried between the page and a file the user picks.
#include <vector>

#include "dispatch/command.h"
#include "dispatch/platform.h"

namespace tsl::appearance {

void add_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform);

}  // namespace tsl::appearance
