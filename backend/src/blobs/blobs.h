#pragma once
// Content blobs: images stored once per vault under the keyed hash of their bytes, the links
// that note texts hold to them, and the removal of blobs that nothing links any more. Every
// operation on a vault runs with the "vault" lock held, or on a vault nothing else can reach.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "crypto/crypto.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::blobs {

// 32 MiB: the largest body a blob may have.
inline constexpr std::size_t kMaxBlobBytes = 33'554'432;

// "Image is too large ({} MiB); the limit is {} MiB" above the limit, the size in whole MiB.
Result<void> check_blob_size(std::size_t bytes);

// The blob's id as 32 lower-case hex digits. Bytes already stored keep their first meta (mime
// and time); "Image is too large ({} MiB); the limit is {} MiB" above the limit.
Result<std::string> store_blob(vault::Vault& vault, ByteView bytes, std::string_view mime);

// The ids that "tsl-blob:" links in the text name: exactly 32 digits and lower-case a-f, the
// run of hex digits ending at the first other character. Markdown structure is not parsed.
std::unordered_set<std::string> extract_blob_refs(std::string_view text);
// The same ids once each, in byte order: the `blobs` list of a note or snapshot written now.
std::vector<std::string> sorted_blob_refs(std::string_view text);

// The blobs no note or snapshot links, in the store's listing order. The stored `blobs` lists
// decide first; the texts are opened only when those leave candidates.
Result<vault::ItemList<vault::BlobMeta>> find_orphaned_blobs(vault::Vault& vault);
// Removes the orphans one row at a time, without tombstones, sparing the blobs that
// `save_image_blob` stored in this run of the application (their linking text may not be saved
// yet). Answers how many went; on an error the rows already removed stay removed.
Result<std::size_t> sweep_orphaned_blobs(vault::Vault& vault);

}  // namespace tsl::blobs
