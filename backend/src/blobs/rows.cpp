// Images pasted into notes and the clean-up of the blobs nothing links. Every body takes the
// "vault" lock itself.
#include "blobs/rows.h"

#include <string>
#include <vector>

#include "blobs/commands.h"

namespace tsl::blobs {

void add_rows(std::vector<dispatch::Command>& table) {
  using dispatch::sync_row;
  using Text = dispatch::arg::Required<std::string>;
  using Texts = dispatch::arg::Required<std::vector<std::string>>;

  table.push_back(sync_row(
      "delete_content_blobs",
      [](AppState& state, std::vector<std::string> blobs) { return delete_content_blobs(state, blobs); },
      Texts{"blobIds"}));
  table.push_back(sync_row(
      "get_image_blob", [](AppState& state, std::string id) { return get_image_blob(state, id); }, Text{"id"}));
  table.push_back(sync_row("preview_orphaned_blobs", [](AppState& state) { return preview_orphaned_blobs(state); }));
  table.push_back(sync_row(
      "save_image_blob",
      [](AppState& state, std::string note, std::string bytes_base64, std::string mime) {
        return save_image_blob(state, note, bytes_base64, mime);
      },
      Text{"noteId"}, Text{"bytesBase64"}, Text{"mime"}));
}

}  // namespace tsl::blobs
