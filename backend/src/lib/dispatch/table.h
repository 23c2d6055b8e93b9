#pragma once
// The rows of the command table that the backend has bodies for.
#include <vector>

#include "lib/dispatch/command.h"
#include "spelling/spelling.h"

namespace tsl::dispatch {

// What only the application shell can provide. A service left unset makes the rows that need
// it answer an error text; nothing else changes.
struct Platform {
  spelling::DictionaryPicker pick_dictionary;  // the open dialog for a dictionary file
};

std::vector<Command> command_table(const Platform& platform = {});

// The rows by group, as command_table joins them.
void add_note_rows(std::vector<Command>& table);
void add_history_rows(std::vector<Command>& table);
void add_spelling_rows(std::vector<Command>& table, const Platform& platform);

}  // namespace tsl::dispatch
