// The strict decoder on arbitrary text: it never crashes, and whatever it accepts is the one
// canonical text of its bytes, so encoding them again gives the input back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto bytes = tsl::base64_decode(text);
  if (bytes && tsl::base64_encode(bytes->view()) != text) std::abort();
  return 0;
}
