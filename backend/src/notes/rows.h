#pragma once
// The notes' command rows: notes, their view state, tags and templates; and snapshots and
// histories.
#include <vector>

#include "dispatch/command.h"

namespace tsl::notes {

void add_rows(std::vector<dispatch::Command>& table);
void add_history_rows(std::vector<dispatch::Command>& table);

}  // namespace tsl::notes
