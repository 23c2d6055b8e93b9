/*
 * Builds the one list of commands by passing a single vector through each feature's own function,
 * which appends its rows to it. The platform argument goes only to the features that take it. With
 * the default empty one the platform rows are still added, and they answer with an error when
 * called.
 */
#include "app/command_table.h"

#include "appearance/rows.h"
#include "backup/rows.h"
#include "blobs/rows.h"
#include "diagnostics/rows.h"
#include "import/rows.h"
#include "export/export_rows.h"
#include "keepasshttp/rows.h"
#include "notes/rows.h"
#include "secure_clipboard/rows.h"
#include "spelling/rows.h"
#include "sync/pairing/pairing_rows.h"
#include "sync/service/rows.h"
#include "vault_files/rows.h"

namespace tsl::app {

std::vector<dispatch::Command> command_table(const dispatch::Platform& platform) {
  std::vector<dispatch::Command> table;
  notes::add_rows(table);
  notes::add_history_rows(table);
  blobs::add_rows(table);
  spelling::add_rows(table, platform);
  vault_files::add_rows(table);
  backup::add_rows(table);
  // These rows copy their two callbacks out of `platform`, so they do not depend on the argument
  // outliving this call.
  add_platform_rows(table, platform);
  appearance::add_rows(table, platform);
  diagnostics::add_rows(table);
  export_::add_export_rows(table, platform);
  keepasshttp::add_rows(table);
  secure_clipboard::add_rows(table);
  import_::add_rows(table, platform);
  sync::add_run_rows(table);
  sync::add_pairing_rows(table);
  return table;
}

}  // namespace tsl::app
