#pragma once
// The rows of the command table that the backend has bodies for.
#include <vector>

#include "lib/dispatch/command.h"

namespace tsl::dispatch {

std::vector<Command> command_table();

// The rows by group, as command_table joins them.
void add_note_rows(std::vector<Command>& table);
void add_history_rows(std::vector<Command>& table);

}  // namespace tsl::dispatch
