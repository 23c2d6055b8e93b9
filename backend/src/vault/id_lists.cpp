/*
 * Turns listed notes and blobs into hex ids in the shape a caller needs. The vectors keep the
 * rows' order and any duplicates, while the set and map forms add to a container the caller
 * already holds.
 */
#include "vault/id_lists.h"

namespace tsl::vault {

namespace {

template <class R>
std::vector<std::string> ids_hex(const ItemList<R>& rows) {
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const auto& [id, record] : rows) ids.push_back(item_id_hex(id));
  return ids;
}

}  // namespace

std::vector<std::string> note_ids_hex(const ItemList<NoteMeta>& notes) { return ids_hex(notes); }

std::vector<std::string> blob_ids_hex(const ItemList<BlobMeta>& blobs) { return ids_hex(blobs); }

void insert_note_ids_hex(const ItemList<NoteMeta>& notes, std::set<std::string>& ids) {
  for (const auto& [id, meta] : notes) ids.insert(item_id_hex(id));
}

void index_notes_by_id(const ItemList<NoteMeta>& notes, std::map<std::string, NoteMeta>& index) {
  // Plain insert would keep the first row's meta when an id comes twice.
  for (const auto& [id, meta] : notes) index.insert_or_assign(item_id_hex(id), meta);
}

}  // namespace tsl::vault
