#pragma once
// The content blob rows: images pasted into notes and the clean-up of those nothing links.
#include <vector>

#include "dispatch/command.h"

namespace tsl::blobs {

void add_rows(std::vector<dispatch::Command>& table);

}  // namespace tsl::blobs
