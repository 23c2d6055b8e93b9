// Any received message text: decoding never crashes and never takes more elements than the limit;
// whatever decodes is written and decoded back to the same message, and its diagnostic line can
// be made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/bytes.h"
#include "sync/wire/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto message = tsl::sync::message_from_json(bytes);
  if (!message) return 0;
  if (tsl::sync::element_bound(bytes) > tsl::sync::kMaxMessageElements) std::abort();
  const std::string written = tsl::sync::write_message(*message);
  auto again = tsl::sync::message_from_json(tsl::bytes_of(written));
  if (!again || *again != *message) std::abort();
  (void)tsl::sync::describe_message(*message);
  return 0;
}
