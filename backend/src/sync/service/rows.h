#pragma once
// The rows of sync runs, the listener and the paired devices; the pairing rows sit beside them.
#include <vector>

#include "dispatch/command.h"

namespace tsl::sync {

void add_run_rows(std::vector<dispatch::Command>& table);

}  // namespace tsl::sync
