#include "sync_store/marked_writes.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/secure.h"
#include "db/changes.h"
#include "db/transaction.h"
#include "sync_store/codecs.h"
#include "sync_store/records.h"
#include "vault/codecs.h"

namespace tsl::sync_store {
namespace {

// Every paired device but `except`, each record opened, so that one that cannot be read stops the
// write before anything is written.
Result<std::vector<PeerId>> peers_to_mark(vault::Vault& vault, db::Store& store, const std::optional<PeerId>& except) {
  auto rows = store.list_sync_peers();
  if (!rows) return rows.failure();
  std::vector<PeerId> peers;
  for (const auto& row : *rows) {
    if (except && row.id == *except) continue;
    auto record = open_peer_record(vault, row);
    if (!record) return record.failure();
    peers.push_back(row.id);
  }
  return peers;
}

// The note's bases for the devices that have none, from the title and text stored now (empty ones
// for a note not stored yet). The stored text is read only when some device needs it.
Result<void> mark_note(vault::Vault& vault, db::Store& store, std::span<const PeerId> peers, const ItemId& note) {
  std::vector<PeerId> missing;
  for (const PeerId& peer : peers) {
    auto existing = store.get_sync_base_row(note, peer);
    if (!existing) return existing.failure();
    if (!existing->has_value()) missing.push_back(peer);
  }
  if (missing.empty()) return {};
  BaseRecord record{1, "", ""};
  auto meta = vault::load_note_meta(vault, note);
  if (!meta) return meta.failure();
  if (*meta) {
    auto text = vault::load_note_body(vault, note);
    if (!text) return text.failure();
    record.title = std::move((*meta)->title);
    record.content = std::move(*text).value_or(std::string());
  }
  Result<void> written;
  for (const PeerId& peer : missing) {
    auto row = seal_sync_base(vault, note, peer, record);
    if (!row) {
      written = row.failure();
      break;
    }
    if (auto put = store.put_sync_base_row(*row); !put) {
      written = put;
      break;
    }
  }
  wipe(record.title);
  wipe(record.content);
  return written;
}

// Each note among the rows once, before any of them is written.
template <class Row>
Result<void> mark_notes(vault::Vault& vault, db::Store& store, std::span<const Row> rows,
                        const std::optional<PeerId>& except) {
  auto peers = peers_to_mark(vault, store, except);
  if (!peers) return peers.failure();
  if (peers->empty()) return {};
  std::set<ItemId> marked;
  for (const Row& row : rows) {
    if (row.kind != ItemKind::Note || !marked.insert(row.id).second) continue;
    if (auto done = mark_note(vault, store, *peers, row.id); !done) return done;
  }
  return {};
}

}  // namespace

// Each write is one transaction: the marks, then the rows through the vault's own composite change,
// which nests in it as a savepoint.
Result<void> put_item_rows_marked(vault::Vault& vault, std::span<const db::ItemRow> rows,
                                  const std::optional<PeerId>& except) {
  return db::with_transaction(vault.connection(), [&](db::Transaction& tx) -> Result<void> {
    if (auto marked = mark_notes(vault, tx, rows, except); !marked) return marked;
    return db::tx_put_items(vault.connection(), rows);
  });
}

Result<void> put_note_row_marked(vault::Vault& vault, const std::optional<db::ItemRow>& checkpoint,
                                 const db::ItemRow& note, const std::optional<PeerId>& except) {
  return db::with_transaction(vault.connection(), [&](db::Transaction& tx) -> Result<void> {
    if (auto marked = mark_notes(vault, tx, std::span(&note, 1), except); !marked) return marked;
    return db::tx_put_note_items(vault.connection(), checkpoint, note);
  });
}

Result<void> put_note_marked(vault::Vault& vault, const ItemId& id, const vault::NoteMeta& meta, std::string_view text) {
  auto row = vault::seal_note_row(vault, id, ItemKind::Note, meta, bytes_of(text));
  if (!row) return row.failure();
  return put_item_rows_marked(vault, std::span<const db::ItemRow>(&*row, 1));
}

Result<void> update_item_metas_marked(vault::Vault& vault, std::span<const db::ItemMetaRow> rows) {
  return db::with_transaction(vault.connection(), [&](db::Transaction& tx) -> Result<void> {
    if (auto marked = mark_notes(vault, tx, rows, std::nullopt); !marked) return marked;
    return db::tx_update_item_metas(vault.connection(), rows);
  });
}

Result<void> update_unsynced_note_meta(vault::Vault& vault, const ItemId& id, const vault::NoteMeta& meta) {
  return vault::update_note_meta(vault, id, ItemKind::Note, meta);
}

}  // namespace tsl::sync_store
