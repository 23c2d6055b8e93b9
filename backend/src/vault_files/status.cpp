#include "json/record.h"
#include "vault_files/files.h"
#include "vault_files/paths.h"

namespace tsl::vault_files {

const json::Record& json_record(const DbStatus*) {
  static const json::Record record("struct DbStatus", json::required("locked", &DbStatus::locked),
                                   json::required("vaultOpen", &DbStatus::vault_open),
                                   json::optional("openError", &DbStatus::open_error));
  return record;
}

const json::Record& json_record(const AppFeatures*) {
  static const json::Record record("struct AppFeatures", json::required("importExport", &AppFeatures::import_export),
                                   json::required("vaultFileOps", &AppFeatures::vault_file_ops));
  return record;
}

// "vault" first, then the two others, the same order as a command that finds no vault: the
// three values are one snapshot and the two cannot wait on each other.
Result<DbStatus> init_database(AppState& state) {
  auto slot = lock_named(state.vault);
  if (!slot) return slot.failure();
  auto locked = lock_named(state.lock_state);
  if (!locked) return locked.failure();
  auto boot_error = lock_boot_open_error(state);
  if (!boot_error) return boot_error.failure();
  return DbStatus{**locked, (*slot)->has_value(), **boot_error};
}

Result<std::string> get_current_database_path(AppState& state) {
  auto db_path = lock_named(state.db_path);
  if (!db_path) return db_path.failure();
  return path_text(**db_path);
}

bool vault_exists(const std::filesystem::path& path) { return path_exists(path); }

AppFeatures app_features() { return {}; }

}  // namespace tsl::vault_files
