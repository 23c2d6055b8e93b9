#pragma once
// The secure clipboard's rows.
#include <vector>

#include "dispatch/command.h"

namespace tsl::secure_clipboard {

void add_rows(std::vector<dispatch::Command>& table);

}  // namespace tsl::secure_clipboard
