/*
 * Stores an image under an id computed from its own bytes, so repeated stores of equal bytes in
 * one vault lead to one id. Size is checked first, then the id is looked up, and only an unknown
 * id is written.
 */
#include "blobs/blobs.h"

#include "base/clock.h"
#include "db/store.h"

namespace tsl::blobs {
namespace {

constexpr std::size_t kMiB = 1'048'576;

}  // namespace

Result<void> check_blob_size(std::size_t bytes) {
  if (bytes > kMaxBlobBytes) {
    return fail("Image is too large ({} MiB); the limit is {} MiB", bytes / kMiB, kMaxBlobBytes / kMiB);
  }
  return {};
}

Result<std::string> store_blob(vault::Vault& vault, ByteView bytes, std::string_view mime) {
  if (auto fits = check_blob_size(bytes.size()); !fits) return fits.failure();
  // The vault's addressing key enters the hash, so the id depends on that key as well as on the
  // bytes.
  const ItemId id = crypto::keyed_content_hash(vault.header().addressing_key, bytes);
  auto exists = vault.connection().item_exists(id);
  if (!exists) return exists.failure();
  // Equal bytes are the same blob: the first store's mime and time stay.
  if (*exists) return item_id_hex(id);
  const vault::BlobMeta meta{1, std::string(mime), static_cast<std::int64_t>(bytes.size()), now_utc()};
  auto put = vault::put_blob_item(vault, id, ItemKind::Blob, meta, bytes);
  if (!put) return put.failure();
  return item_id_hex(id);
}

}  // namespace tsl::blobs
