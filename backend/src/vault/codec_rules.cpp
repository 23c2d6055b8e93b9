/*
 * Selects one of two sealing formats by the shape of the binding: a record with one id goes
 * through open_sealed and seal_if_keyed, a record with a second id through open_item and
 * seal_item. A payload must be opened with the same row, second id and domain it was sealed with.
 */
#include "vault/codec_rules.h"

namespace tsl::vault::detail {

Result<SecureBytes> open_stored(const crypto::SealingKeys& keys, const StoredColumns& stored, const Binding& binding) {
  std::optional<ByteView> nonce;
  if (stored.nonce) nonce = ByteView(*stored.nonce);
  if (!binding.second) {
    return crypto::open_sealed(keys, stored.payload, nonce, stored.enc, binding.row, binding.domain);
  }
  // Merge bases, the one record bound to two ids, call themselves records rather than items.
  if (stored.enc == EncState::Plain) return SecureBytes(ByteView(stored.payload));
  if (keys.key == nullptr) return fail("this record is encrypted and the vault is locked");
  if (!nonce) return fail("encrypted record has no nonce");
  return crypto::open_item(stored.payload, *nonce, *keys.key, keys.vault_id.bytes, binding.row, binding.second,
                           binding.domain);
}

Result<crypto::StoredPayload> seal_stored(const crypto::SealingKeys& keys, std::string_view json,
                                          const Binding& binding) {
  const ByteView bytes(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
  if (!binding.second) return crypto::seal_if_keyed(keys, bytes, binding.row, binding.domain);
  // Only the two-id path needs this test, as seal_if_keyed makes the choice for the other. The
  // bytes are copied out with no nonce, which open_stored later returns as they are.
  if (keys.key == nullptr) {
    return crypto::StoredPayload{EncState::Plain, std::nullopt, {bytes.begin(), bytes.end()}};
  }
  auto sealed = crypto::seal_item(bytes, *keys.key, keys.vault_id.bytes, binding.row, binding.second, binding.domain);
  if (!sealed) return sealed.failure();
  return crypto::StoredPayload{EncState::Sealed, sealed->nonce, std::move(sealed->ciphertext)};
}

// An absent nonce stays absent rather than becoming an empty blob.
std::optional<db::Bytes> nonce_column(const crypto::StoredPayload& payload) {
  if (!payload.nonce) return std::nullopt;
  return db::Bytes(payload.nonce->begin(), payload.nonce->end());
}

}  // namespace tsl::vault::detail
