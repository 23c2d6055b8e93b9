/*
 * Stores the merge bases of a note that is about to change. The paired devices are listed and
 * their records opened first; only then is one row sealed and put for each device that has none
 * for the note. record_sync_bases does both steps for a single note, while a batch calls
 * paired_peers_except once and record_sync_bases_for per note with that list. No transaction is
 * opened here, so after an error a repeated call passes over the rows already put.
 */
#include "sync_store/bases.h"

#include <string>
#include <vector>

#include "db/store.h"
#include "sync_store/codecs.h"
#include "sync_store/records.h"

namespace tsl::sync_store {
namespace {

// Every paired device, opened, so that a peer row that cannot be read stops the change before
// any base is written.
Result<std::vector<PeerId>> paired_peers(vault::Vault& vault, db::Store& store) {
  auto rows = store.list_sync_peers();
  if (!rows) return rows.failure();
  std::vector<PeerId> peers;
  peers.reserve(rows->size());
  for (const auto& row : *rows) {
    auto record = sync_store::open_peer_record(vault, row);
    if (!record) return record.failure();
    peers.push_back(row.id);
  }
  return peers;
}

// One note's bases for the listed peers; an existing row is skipped without being opened.
Result<std::uint64_t> write_bases(vault::Vault& vault, db::Store& store, std::span<const PeerId> peers,
                                  const NoteBase& base) {
  std::uint64_t written = 0;
  for (const auto& peer : peers) {
    auto existing = store.get_sync_base_row(base.note, peer);
    if (!existing) return existing.failure();
    // The oldest base wins: after two edits without a sync it still holds the text from before the
    // first one, which is what a merge has to start from.
    if (existing->has_value()) continue;
    const sync_store::BaseRecord record{1, std::string(base.title), std::string(base.content)};
    auto row = sync_store::seal_sync_base(vault, base.note, peer, record);
    if (!row) return row.failure();
    auto put = store.put_sync_base_row(*row);
    if (!put) return put.failure();
    ++written;
  }
  return written;
}

}  // namespace

Result<std::vector<PeerId>> paired_peers_except(vault::Vault& vault, const std::optional<PeerId>& except) {
  auto peers = paired_peers(vault, vault.connection());
  if (!peers) return peers.failure();
  // Taken out after all records were opened, so an unreadable record of the excepted device fails
  // the call as well. An id that is not listed changes nothing.
  if (except) std::erase(*peers, *except);
  return peers;
}

Result<std::uint64_t> record_sync_bases(vault::Vault& vault, const ItemId& note, std::string_view title,
                                        std::string_view content, const std::optional<PeerId>& except) {
  auto peers = paired_peers_except(vault, except);
  if (!peers) return peers.failure();
  return record_sync_bases_for(vault, *peers, NoteBase{note, title, content});
}

Result<std::uint64_t> record_sync_bases_for(vault::Vault& vault, std::span<const PeerId> peers, const NoteBase& base) {
  return write_bases(vault, vault.connection(), peers, base);
}

}  // namespace tsl::sync_store
