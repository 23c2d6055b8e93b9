#pragma once
// The floor for sealing an item's value: the length prefix, the zero padding to the multiple the
// vault pads to, and XChaCha20-Poly1305 under the vault key with the vault id, the item id and the
// domain byte as associated data, with nothing of ours in between. Writing benchmarks seal their
// floors' rows with it.
#include <sodium.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "vault/vault.h"

namespace tsl::bench {

// The sealed bytes; the fresh nonce goes to `nonce` (24 bytes).
inline std::vector<std::uint8_t> bare_seal(std::string_view value, const vault::Vault& vault, const ItemId& id,
                                           std::uint8_t domain, std::size_t multiple, std::uint8_t* nonce) {
  const std::size_t padded = (4 + value.size() + multiple - 1) / multiple * multiple;
  std::vector<std::uint8_t> buffer(padded + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  const auto length = static_cast<std::uint32_t>(value.size());
  std::memcpy(buffer.data(), &length, 4);
  std::memcpy(buffer.data() + 4, value.data(), value.size());
  std::uint8_t ad[33];
  std::memcpy(ad, vault.vault_id().bytes.data(), 16);
  std::memcpy(ad + 16, id.bytes.data(), 16);
  ad[32] = domain;
  randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(buffer.data(), &written, buffer.data(), padded, ad, sizeof ad, nullptr,
                                             nonce, vault.sealing_keys().key->view().data());
  return buffer;
}

}  // namespace tsl::bench
