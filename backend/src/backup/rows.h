#pragma once
// The daily-backup switch's rows.
#include <vector>

#include "dispatch/command.h"

namespace tsl::backup {

void add_rows(std::vector<dispatch::Command>& table);

}  // namespace tsl::backup
