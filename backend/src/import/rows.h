#pragma once
// The Markdown import rows.
#include <vector>

#include "dispatch/command.h"
#include "dispatch/platform.h"

namespace tsl::import_ {

void add_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform);

}  // namespace tsl::import_
