#pragma once
// The rows of the page's log records and the diagnostics report.
#include <vector>

#include "dispatch/command.h"

namespace tsl::diagnostics {

void add_rows(std::vector<dispatch::Command>& table);

}  // namespace tsl::diagnostics
