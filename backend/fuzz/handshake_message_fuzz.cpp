// Any handshake message a stranger can send: reading message 1 as the responder and message 2 as
// the initiator never crashes, and only an untouched message from a paired key is accepted, with
// that key's device as the peer.
//
// The first byte chooses: 0 reads the rest as message 1; 1 lays the rest over a message 1 freshly
// made by a paired device (so that mutations stay near a valid one); 2 reads the rest as the
// answer to a fresh message 1 of ours.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "sync/channel/handshake.h"
#include "sync/devices/device_id.h"
#include "sync/devices/secret_key.h"

namespace {

using namespace tsl::sync;

SecretKey key_of(std::uint8_t fill) {
  std::array<std::uint8_t, kKeyBytes> bytes;
  bytes.fill(fill);
  return SecretKey(bytes);
}

struct Keys {
  SecretKey responder = key_of(1);
  SecretKey initiator = key_of(2);
  tsl::VaultId vault{};
  Prologue prologue = sync_prologue(vault);
  std::vector<PublicKey> paired{initiator.public_key()};
};

const Keys& keys() {
  static const Keys keys;
  return keys;
}

Initiation fresh_initiation() {
  auto initiation = noise_initiate(keys().initiator.view(), keys().responder.public_key(), keys().vault);
  if (!initiation) std::abort();
  return std::move(*initiation);
}

void read_message1(std::span<const std::uint8_t> message, bool untouched) {
  auto response = noise_respond(keys().prologue, keys().responder.view(), message, keys().paired);
  if (!response) return;
  if (!untouched) std::abort();
  if (response->peer != peer_id_of_key(keys().initiator.public_key())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0]) {
    case 0:
      read_message1(rest, false);
      break;
    case 1: {
      std::vector<std::uint8_t> message = fresh_initiation().message1;
      const std::size_t laid = std::min(rest.size(), message.size());
      for (std::size_t i = 0; i < laid; ++i) message[i] ^= rest[i];
      message.insert(message.end(), rest.begin() + static_cast<std::ptrdiff_t>(laid), rest.end());
      const bool untouched = rest.size() <= kKeyBytes * 3 && std::ranges::all_of(rest, [](auto b) { return b == 0; });
      read_message1(message, untouched);
      break;
    }
    case 2:
      (void)noise_initiate_finish(fresh_initiation(), rest);
      break;
    default:
      break;
  }
  return 0;
}
