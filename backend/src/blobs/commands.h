#pragma once
// The blob commands of the page. Each takes the "vault" lock and answers the no-database text
// when no vault is usable.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::json {
class Record;
}

namespace tsl::blobs {

// {"bytesBase64":…,"mime":…}
struct ImageBlob {
  std::string bytes_base64;
  std::string mime;
};
const json::Record& json_record(const ImageBlob*);

// {"blob_ids":[…],"count":…,"total_bytes":…}, the ids in byte order.
struct OrphanedBlobsPreview {
  std::vector<std::string> blob_ids;
  std::uint64_t count = 0;
  std::int64_t total_bytes = 0;
};
const json::Record& json_record(const OrphanedBlobsPreview*);

// Stores an image pasted into the note; "Note not found" when no item has the id. The note is
// not changed: its text gets the link when the page saves it.
Result<std::string> save_image_blob(AppState& state, std::string_view note_id,
                                    std::string_view bytes_base64, std::string_view mime);
// "Blob not found" when the item or its body is missing.
Result<ImageBlob> get_image_blob(AppState& state, std::string_view id);
// What a clean-up would remove; removes nothing.
Result<OrphanedBlobsPreview> preview_orphaned_blobs(AppState& state);
// Removes each listed blob once and answers how many rows went. Ids of items that are not
// blobs are passed over, so a stale id cannot remove a note without its deletion snapshot.
Result<std::int64_t> delete_content_blobs(AppState& state, std::span<const std::string> blob_ids);

}  // namespace tsl::blobs
