/*
 * Each reader fetches one row through the vault's connection and opens it with the vault, handing
 * on a failure of either step, while a missing row counts as success: an empty optional for the
 * base, a stock phrase for the name.
 */
#include "sync/stored_records.h"

#include "db/store.h"
#include "sync_store/codecs.h"

namespace tsl::sync {

Result<std::optional<sync_store::BaseRecord>> read_sync_base(vault::Vault& vault, const ItemId& note,
                                                        const PeerId& peer) {
  auto row = vault.connection().get_sync_base_row(note, peer);
  if (!row) return row.failure();
  if (!*row) return std::optional<sync_store::BaseRecord>{};
  // The first star unwraps the Result, the second the optional inside it; both were checked above.
  auto record = sync_store::open_sync_base(vault, **row);
  if (!record) return record.failure();
  return std::optional<sync_store::BaseRecord>{std::move(*record)};
}

Result<std::string> peer_display_name(vault::Vault& vault, const PeerId& peer) {
  auto row = vault.connection().get_sync_peer_row(peer);
  if (!row) return row.failure();
  if (!*row) return std::string("another device");
  auto record = sync_store::open_peer_record(vault, **row);
  if (!record) return record.failure();
  return std::move(record->name);
}

}  // namespace tsl::sync
