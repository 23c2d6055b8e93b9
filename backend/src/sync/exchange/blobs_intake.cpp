/*
 * Finds which linked images are absent from the vault, reads held images out in pages, and checks
 * and stores received ones. The receiving side gets its list of ids from blobs_to_fetch and passes
 * the payloads that come back to apply_blobs. The sending side calls next_blob_page again and
 * again with the same list and the same cursor until the cursor reaches the end. Nothing is
 * remembered between calls but the vault's items and that cursor. Ids travel as text and are
 * parsed at each step, and one that does not parse ends the step with a failure.
 */
#include "sync/exchange/blobs_intake.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "base/base64.h"
#include "base/bytes.h"
#include "blobs/blobs.h"
#include "crypto/crypto.h"
#include "db/changes.h"
#include "db/store.h"
#include "notes/field_checks.h"
#include "sync/wire/pages.h"
#include "vault/codecs.h"
#include "vault/item_records.h"

namespace tsl::sync {
namespace {

// The image types the page shows. Any other type a peer names is stored as plain bytes, so that a
// received blob can never be served as a page or a script inside the application's own origin.
constexpr std::array<std::string_view, 4> kImageTypes = {"image/png", "image/jpeg", "image/gif", "image/webp"};
constexpr std::string_view kOpaqueType = "application/octet-stream";

// The match is exact: "image/PNG" or a type with parameters after it is stored as the opaque type.
std::string stored_mime(const std::string& received) {
  return std::ranges::find(kImageTypes, received) != kImageTypes.end() ? received : std::string(kOpaqueType);
}

Result<void> apply_blob(vault::Vault& vault, const BlobPayload& payload) {
  auto id = parse_item_id(payload.id);
  if (!id) return id.failure();
  if (auto checked = notes::check_time("created", payload.meta.created); !checked) {
    return fail("image {}: {}", payload.id.substr(0, 64), checked.error());
  }
  auto bytes = base64_decode(payload.bytes_base64);
  if (!bytes) return fail("image {} is not valid base64: {}", payload.id, bytes.error());
  // The limit applies to the decoded bytes, not to the longer Base64 text, and comes before the
  // hash so that an oversized image is not hashed.
  if (auto fits = blobs::check_blob_size(bytes->size()); !fits) return fits;
  if (crypto::keyed_content_hash(vault.header().addressing_key, bytes->view()) != *id) {
    return fail("image {} does not hash to the id it claims", payload.id);
  }
  auto exists = vault.connection().item_exists(*id);
  if (!exists) return exists.failure();
  // An image already held is a success with nothing written, so a page can be applied again; the
  // metadata stored first stays.
  if (*exists) return {};
  // The size is taken from the decoded bytes, whatever the sender's metadata says.
  const vault::BlobMeta meta{payload.meta.v, stored_mime(payload.meta.mime), static_cast<std::int64_t>(bytes->size()),
                             payload.meta.created};
  const std::string encoded = vault::encode_blob_meta(meta);
  auto row = vault::seal_item_row(vault, *id, ItemKind::Blob, bytes_of(encoded), bytes->view());
  if (!row) return row.failure();
  return db::tx_put_item(vault.connection(), *row);
}

}  // namespace

Result<std::vector<std::string>> blobs_to_fetch(vault::Vault& vault, std::span<const NoteBody> received) {
  // The set gives both the order and the single mention: an image linked from two notes is asked
  // for once.
  std::set<std::string> missing;
  for (const auto& note : received) {
    for (auto& ref : blobs::sorted_blob_refs(note.content)) {
      auto id = parse_item_id(ref);
      if (!id) return id.failure();
      auto exists = vault.connection().item_exists(*id);
      if (!exists) return exists.failure();
      if (!*exists) missing.insert(std::move(ref));
    }
  }
  return std::vector<std::string>(missing.begin(), missing.end());
}

Result<std::vector<BlobPayload>> next_blob_page(vault::Vault& vault, std::span<const std::string> requested,
                                                std::size_t& next) {
  std::vector<BlobPayload> page;
  std::size_t counted = 0;
  // The cursor moves only by this increment, so a break or a failure leaves it on the blob not yet
  // sent. If blobs 0 and 1 fill a page, 2 is not held and 3 is, the call returns with next at 3.
  for (; next < requested.size(); ++next) {
    auto id = parse_item_id(requested[next]);
    if (!id) return id.failure();
    auto meta = vault::load_blob_meta(vault, *id);
    if (!meta) return meta.failure();
    // This skip stands before the full-page test, so that trailing ids not held are used up now
    // and do not cost an empty last page.
    if (!*meta) continue;
    // A full page ends at the next blob held: it starts the next page.
    if (page_full(page.size(), counted)) break;
    // The bytes are loaded only once the page has room, as the metadata is enough to tell that a
    // blob is held.
    auto bytes = vault::load_item_body(vault, *id);
    if (!bytes) return bytes.failure();
    if (!*bytes) continue;
    page.push_back(BlobPayload{requested[next], std::move(**meta), base64_encode((*bytes)->view())});
    // Added after the push, so the full-page test judges what the page already holds, not the blob
    // about to join it.
    counted += page_size(page.back());
  }
  return page;
}

Result<void> apply_blobs(vault::Vault& vault, std::span<const BlobPayload> page) {
  for (const auto& payload : page) {
    if (auto applied = apply_blob(vault, payload); !applied) return applied.failure();
  }
  return {};
}

}  // namespace tsl::sync
