#pragma once
// The vault key from a passphrase, the sealing and opening of every stored record, and the keyed
// hash that names blobs. Nothing here keeps state: keys live in the open vault handle.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/ids.h"
#include "base/result.h"
#include "base/secure.h"
#include "base/secure_array.h"
#include "crypto/kdf_params.h"

namespace tsl::crypto {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kNonceBytes = 24;

// The 32-byte vault key; its bytes are overwritten with zeros when it is destroyed or moved from.
using VaultKey = SecureArray<kKeyBytes>;

// Argon2id (version 0x13, no secret, no associated data) of the passphrase's UTF-8 bytes.
Result<VaultKey> derive_key(std::string_view passphrase, std::span<const std::uint8_t, kSaltBytes> salt,
                            const KdfParams& params);

// What a sealed value is; the byte goes into the associated data and picks the padding multiple.
enum class SealDomain : std::uint8_t {
  ItemMeta = 0,
  ItemBody = 1,
  SyncBase = 2,  // the only domain with a second id: the peer's device id
  PeerRecord = 3,  // also the identity record, under kIdentityRecordId
  KeyCheck = 4,
  DeviceKeyEntry = 5,
  NoteViewState = 6,
};

namespace detail {
consteval std::array<std::uint8_t, 16> ascii_id(const char (&text)[17]) {
  std::array<std::uint8_t, 16> id{};
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(text[i]);
  return id;
}
}  // namespace detail

// Row ids of the records that have no id of their own. They are part of the file format: every
// vault and every device keys file ever written binds its records to them, so they never change.
inline constexpr std::array<std::uint8_t, 16> kIdentityRecordId = detail::ascii_id("tsl/identity-rec");
inline constexpr std::array<std::uint8_t, 16> kKeyCheckId = detail::ascii_id("tsl/key-check-id");
inline constexpr std::array<std::uint8_t, 16> kDeviceKeyEntryId = detail::ascii_id("tsl/devkey-entry");

struct SealedPayload {
  std::array<std::uint8_t, kNonceBytes> nonce{};
  std::vector<std::uint8_t> ciphertext;  // padded plaintext plus the 16-byte tag
};

// Pads the value to the domain's multiple and seals it bound to vault, row, domain and second id.
Result<SealedPayload> seal_item(ByteView value, const VaultKey& key, IdView vault, IdView row,
                                std::optional<IdView> second, SealDomain domain);
// The value sealed by `seal_item` with the same ids and domain; every mismatch fails alike.
Result<SecureBytes> open_item(ByteView ciphertext, ByteView nonce, const VaultKey& key, IdView vault,
                              IdView row, std::optional<IdView> second, SealDomain domain);

// What the vault handle lends for sealing: its key (null when plain or locked) and its id.
struct SealingKeys {
  const VaultKey* key = nullptr;
  VaultId vault_id;
};

// A payload ready for its row: sealed with a nonce when keyed, else the value itself.
struct StoredPayload {
  EncState enc = EncState::Plain;
  std::optional<std::array<std::uint8_t, kNonceBytes>> nonce;
  std::vector<std::uint8_t> payload;
};

// Seals under the handle's key and vault id (no second id), or copies the value when there is no key.
Result<StoredPayload> seal_if_keyed(const SealingKeys& keys, ByteView value, IdView row, SealDomain domain);
// Copies a plain payload; opens a sealed one with the handle's key (no second id).
Result<SecureBytes> open_sealed(const SealingKeys& keys, ByteView payload, std::optional<ByteView> nonce,
                                EncState enc, IdView row, SealDomain domain);

// The first 16 bytes of HMAC-SHA-256 of the data under the key; names a blob by its bytes.
ItemId keyed_content_hash(ByteView key, ByteView data);

}  // namespace tsl::crypto
