/*
 * Carries out the page's image commands and describes their two result structs to the JSON layer.
 * Arguments are parsed before lock_open_vault is called, and the work then goes through the vault
 * while `slot` is held; the first failure ends a command. save_image_blob remembers each id it
 * stores, and the preview and the deletion both consult that memory, so an image whose note is not
 * saved yet is neither offered for removal nor removed.
 */
#include "blobs/commands.h"

#include <set>

#include "base/base64.h"
#include "base/orders.h"
#include "blobs/blobs.h"
#include "blobs/this_run.h"
#include "db/store.h"
#include "json/record.h"
#include "state/vault_gate.h"

namespace tsl::blobs {
// The unnamed pointer only selects the overload by its type and is never read. The record is built
// on the first call and shared by later ones.
const json::Record& json_record(const ImageBlob*) {
  static const json::Record record("struct ImageBlob", json::required("bytesBase64", &ImageBlob::bytes_base64),
                                   json::required("mime", &ImageBlob::mime));
  return record;
}

const json::Record& json_record(const OrphanedBlobsPreview*) {
  static const json::Record record("struct OrphanedBlobsPreview",
                                   json::required("blob_ids", &OrphanedBlobsPreview::blob_ids),
                                   json::required("count", &OrphanedBlobsPreview::count),
                                   json::required("total_bytes", &OrphanedBlobsPreview::total_bytes));
  return record;
}

Result<std::string> save_image_blob(AppState& state, std::string_view note_id,
                                    std::string_view bytes_base64, std::string_view mime) {
  auto note = parse_item_id(note_id);
  if (!note) return note.failure();
  // Decoding comes before the lock, so malformed input fails without waiting for the vault.
  auto bytes = base64_decode(bytes_base64);
  if (!bytes) return bytes.failure();
  auto slot = lock_open_vault(state);
  if (!slot) return slot.failure();
  // The reference is good only while `slot` lives, which is to the end of the function, so the
  // existence check and the store happen under one lock.
  vault::Vault& vault = ***slot;
  auto exists = vault.connection().item_exists(*note);
  if (!exists) return exists.failure();
  if (!*exists) return fail("Note not found");
  auto id = store_blob(vault, bytes->view(), mime);
  if (!id) return id.failure();
  // Done only after the store succeeded. Bytes that were stored in an earlier run are remembered
  // too when pasted again, as the new link to them may be just as unsaved.
  remember_stored_this_run(*id);
  return id;
}

Result<ImageBlob> get_image_blob(AppState& state, std::string_view id_text) {
  auto id = parse_item_id(id_text);
  if (!id) return id.failure();
  auto slot = lock_open_vault(state);
  if (!slot) return slot.failure();
  vault::Vault& vault = ***slot;
  auto meta = vault::load_blob_meta(vault, *id);
  if (!meta) return meta.failure();
  // Two levels of absence: the outer result reports a failed read, the inner one that there is no
  // such blob.
  if (!*meta) return fail("Blob not found");
  auto body = vault::load_item_body(vault, *id);
  if (!body) return body.failure();
  if (!*body) return fail("Blob not found");
  return ImageBlob{base64_encode((*body)->view()), std::move((*meta)->mime)};
}

Result<OrphanedBlobsPreview> preview_orphaned_blobs(AppState& state) {
  auto slot = lock_open_vault(state);
  if (!slot) return slot.failure();
  auto orphans = find_orphaned_blobs(***slot);
  if (!orphans) return orphans.failure();
  OrphanedBlobsPreview preview;
  preview.blob_ids.reserve(orphans->size());
  for (const auto& [id, meta] : *orphans) {
    // The same exemption as in delete_content_blobs, so the preview does not list an id that the
    // deletion would pass over.
    if (stored_this_run(item_id_hex(id))) continue;
    preview.blob_ids.push_back(item_id_hex(id));
    preview.total_bytes += meta.bytes;
  }
  std::ranges::stable_sort(preview.blob_ids,
                           [](const std::string& a, const std::string& b) { return text_order(a, b) < 0; });
  // Counted after the filter: three orphans, one of them stored in this run, give 2.
  preview.count = preview.blob_ids.size();
  return preview;
}

Result<std::int64_t> delete_content_blobs(AppState& state, std::span<const std::string> blob_ids) {
  // Every id is read before anything is deleted, so a bad one refuses the whole call.
  std::set<ItemId> distinct;
  for (std::string_view text : blob_ids) {
    auto id = parse_item_id(text);
    if (!id) return id.failure();
    distinct.insert(*id);
  }
  auto slot = lock_open_vault(state);
  if (!slot) return slot.failure();
  db::Store& store = (*slot)->value().connection();
  std::int64_t removed = 0;
  for (const ItemId& id : distinct) {
    // An image pasted in this run may be in a note the page has not saved yet.
    if (stored_this_run(item_id_hex(id))) continue;
    auto row = store.get_item_meta_row(id);
    if (!row) return row.failure();
    // delete_item_row is given nothing but the id, so the kind has to be checked here.
    if (!*row || (*row)->kind != ItemKind::Blob) continue;
    auto deleted = store.delete_item_row(id);
    // A failure ends the loop and is returned in place of the count, even when earlier rows were
    // already removed.
    if (!deleted) return deleted.failure();
    if (*deleted) ++removed;
  }
  return removed;
}

}  // namespace tsl::blobs
