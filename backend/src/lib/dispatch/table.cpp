#include "lib/dispatch/table.h"

namespace tsl::dispatch {

std::vector<Command> command_table() {
  std::vector<Command> table;
  add_note_rows(table);
  add_history_rows(table);
  return table;
}

}  // namespace tsl::dispatch
