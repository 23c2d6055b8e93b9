#pragma once
// The command table: every feature's rows joined, and the rows whose work only the shell can do.
#include <vector>

#include "dispatch/command.h"
#include "dispatch/platform.h"

namespace tsl::app {

std::vector<dispatch::Command> command_table(const dispatch::Platform& platform = {});

// `allow_fs_path` and `toggle_devtools`: the shell's own services, or why they cannot work.
void add_platform_rows(std::vector<dispatch::Command>& table, const dispatch::Platform& platform);

}  // namespace tsl::app
