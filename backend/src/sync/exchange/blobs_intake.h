#pragma once
// The blob step of an exchange: which images to ask the other device for, the images this device
// sends for the other's list, and the intake that checks each received image against its id
// before storing it. Ids are keyed hashes of the bytes under the vault's addressing key, which
// both devices share, so bytes that do not hash to their id belong to no image of this vault.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "sync/wire/messages.h"
#include "vault/vault.h"

namespace tsl::sync {

// The blobs that the received notes' texts link and this vault lacks, each once, in ascending
// order. Only the received records are scanned: not merged texts, not received snapshots.
Result<std::vector<std::string>> blobs_to_fetch(vault::Vault& vault, std::span<const NoteBody> received);

// The next page of the requested blobs, from `next` on, with their stored metadata and their
// bytes in Base64, in the order asked, each under the id text as asked; a blob this vault does
// not hold is left out. Read as the page rule cuts (sync/wire/pages.h), so that only one page of
// images is in memory at a time. `next` moves past the page and past the requested blobs not
// held after it: at the end of `requested`, no page is left.
Result<std::vector<BlobPayload>> next_blob_page(vault::Vault& vault, std::span<const std::string> requested,
                                                std::size_t& next);

// Stores the page's blobs that are new here, each in its own transaction, keeping the received
// MIME type only for PNG, JPEG, GIF and WebP images. "image {}: its created \"{}\" is not a
// time", "image {} is not valid base64: {}", the too-large text of a local save and "image {} does
// not hash to the id it claims" end it at that blob; those before it stay stored.
Result<void> apply_blobs(vault::Vault& vault, std::span<const BlobPayload> page);

}  // namespace tsl::sync
