/*
 * Fills the callback slots of the shared state. At start-up the first vault is already open by
 * then, since that path calls the same seeding, sweeping and backup functions directly.
 */
#include "app/hooks.h"

#include "backup/daily_backup.h"
#include "blobs/blobs.h"
#include "notes/vault_details.h"
#include "sync/devices/device_key_hooks.h"
#include "sync/service/app_sync.h"

namespace tsl::app {

void install_hooks(AppState& state) {
  state.hooks.seed_vault_details_note = notes::seed_vault_details_note;
  state.hooks.sweep_orphaned_blobs = blobs::sweep_orphaned_blobs;
  state.hooks.start_daily_backup = backup::spawn_daily_backup;
  sync::install_device_key_hooks(state);
  sync::install_run_hooks(state);
}

}  // namespace tsl::app
