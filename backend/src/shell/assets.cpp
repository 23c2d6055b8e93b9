/*
 * Finds an embedded file by its path and unpacks it into a buffer of the length its entry records.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>

namespace tsl::shell {

const Asset* find_asset(std::span<const Asset> table, std::string_view path) {
  // The binary search relies on the table's order by path. It may stop at a greater neighbour or
  // the end, hence the equality check.
  const auto found = std::ranges::lower_bound(table, path, {}, &Asset::path);
  return found != table.end() && found->path == path ? &*found : nullptr;
}

Result<std::string> decompress_asset(const Asset& asset) {
  std::string bytes(asset.size, '\0');
  std::size_t written = bytes.size();
  const auto result = BrotliDecoderDecompress(asset.brotli.size(),
                                              reinterpret_cast<const std::uint8_t*>(asset.brotli.data()), &written,
                                              reinterpret_cast<std::uint8_t*>(bytes.data()));
  // Output longer than the buffer fails in the decoder; shorter output shows only in the written
  // count.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != asset.size) {
    return fail("the embedded asset {} is damaged", asset.path);
  }
  return bytes;
}

}  // namespace tsl::shell
