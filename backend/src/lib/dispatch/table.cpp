/*
 * Joins the row groups into one command table, passing the platform only to the groups that take
 * it.
 */
#include "lib/dispatch/table.h"

namespace tsl::dispatch {

std::vector<Command> command_table(const Platform& platform) {
  std::vector<Command> table;
  add_note_rows(table);
  add_history_rows(table);
  add_spelling_rows(table, platform);
  add_vault_file_rows(table);
  add_shell_rows(table, platform);
  add_secret_rows(table);
  return table;
}

}  // namespace tsl::dispatch
