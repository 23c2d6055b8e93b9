// Anything a joiner or a holder can receive while pairing: the link, each of the four messages and
// the identity inside them. Reading never crashes, and what is accepted holds a key of 32 bytes
// whose device id it names.
//
// The first byte chooses the reader: 0 the pairing link, 1 a device identity, 2 a Hello for a
// fresh code, 3 an Offer for a fresh Hello, 4 an Accept after a genuine Hello and Offer, 5 a
// Welcome after a genuine Hello, Offer and Accept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "sync/devices/device_id.h"
#include "sync/pairing/pairing_exchange.h"
#include "sync/pairing/pairing_link.h"

namespace {

using namespace tsl::sync;

constexpr std::uint64_t kNow = 1'000;

DeviceIdentity identity_of(std::string_view name, std::uint8_t fill) {
  DeviceIdentity identity;
  identity.name = std::string(name);
  identity.static_key.assign(kKeyBytes, fill);
  identity.device_id = peer_id_of_key(std::span<const std::uint8_t, kKeyBytes>(identity.static_key.data(), kKeyBytes)).bytes;
  return identity;
}

HeaderClone plain_header() {
  HeaderClone header;
  header.vault_id.fill(9);
  header.addressing_key.assign(32, 3);
  return header;
}

PairingCode fresh_code() {
  auto code = make_pairing_code(plain_header(), identity_of("holder", 1), kNow);
  if (!code) std::abort();
  return std::move(*code);
}

void check_identity(const DeviceIdentity& identity) {
  if (identity.static_key.size() != kKeyBytes) std::abort();
  const auto key = std::span<const std::uint8_t, kKeyBytes>(identity.static_key.data(), kKeyBytes);
  if (peer_id_of_key(key).bytes != identity.device_id) std::abort();
}

// A genuine exchange up to the step that reads the fuzzed message.
struct Genuine {
  PairingCode code = fresh_code();
  JoinerHello hello;
  Genuine() : hello(joiner_hello(code.code.view(), identity_of("joiner", 2)).value()) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ByteSpan rest(data + 1, size - 1);
  switch (data[0]) {
    case 0: {
      const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
      if (tsl::is_valid_utf8(text)) (void)parse_pairing_link(text);
      break;
    }
    case 1:
      if (auto identity = decode_device_identity(rest)) check_identity(*identity);
      break;
    case 2: {
      PairingCode code = fresh_code();
      (void)holder_answer_hello(code, rest, kNow);
      break;
    }
    case 3: {
      Genuine genuine;
      (void)joiner_answer_offer(std::move(genuine.hello.pending), rest);
      break;
    }
    case 4: {
      Genuine genuine;
      auto offer = holder_answer_hello(genuine.code, genuine.hello.hello, kNow);
      if (!offer) std::abort();
      if (auto welcome = holder_answer_accept(std::move(offer->pending), rest)) check_identity(welcome->joiner_identity);
      break;
    }
    case 5: {
      Genuine genuine;
      auto offer = holder_answer_hello(genuine.code, genuine.hello.hello, kNow);
      if (!offer) std::abort();
      auto accept = joiner_answer_offer(std::move(genuine.hello.pending), offer->offer);
      if (!accept) std::abort();
      if (auto holder = joiner_read_welcome(std::move(accept->shared_key), rest)) check_identity(*holder);
      break;
    }
    default:
      break;
  }
  return 0;
}
