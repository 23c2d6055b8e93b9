#pragma once
// The spell checking rows.
#include <vector>

#include "dispatch/command.h"
#include "dispatch/platform.h"

namespace tsl::spelling {

void add_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform);

}  // namespace tsl::spelling
