#pragma once
// The rows of the current vault file, its copies and the feature switches.
#include <vector>

#include "dispatch/command.h"

namespace tsl::vault_files {

void add_rows(std::vector<dispatch::Command>& table);

}  // namespace tsl::vault_files
