#pragma once
// The Markdown export row.
#include <vector>

#include "dispatch/command.h"
#include "dispatch/platform.h"

namespace tsl::export_ {

void add_export_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform);

}  // namespace tsl::export_
