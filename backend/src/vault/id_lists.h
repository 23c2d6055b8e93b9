#pragma once
// The ids of stored rows as hex texts: lists, sets and maps built from listed notes and blobs.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vault/codecs.h"

namespace tsl::vault {

std::vector<std::string> note_ids_hex(const ItemList<NoteMeta>& notes);
std::vector<std::string> blob_ids_hex(const ItemList<BlobMeta>& blobs);
void insert_note_ids_hex(const ItemList<NoteMeta>& notes, std::set<std::string>& ids);
// A later row with the same id replaces an earlier one.
void index_notes_by_id(const ItemList<NoteMeta>& notes, std::map<std::string, NoteMeta>& index);

}  // namespace tsl::vault
