/*
 * Seals a known label under the vault key and later tests a key by whether the label comes back.
 * seal_key_check and key_check_opens must agree on label, entry id and domain, and key_check_row
 * and stored_key_check_accepts on the form of the row. A key that does not fit gives false; errors
 * are kept for storage, sealing, key derivation and a header without its parameters.
 */
#include "vault/key_check.h"

#include <sodium.h>

#include <string_view>

#include "json/record.h"

namespace tsl::vault {

namespace {

// Part of the file format: every key check ever written seals exactly these 22 bytes.
constexpr std::string_view kKeyCheckLabel = "tessaline-keycheck-v01";
static_assert(kKeyCheckLabel.size() == 22);

ByteView label_bytes() {
  // Views the literal's static storage, so the result stays valid after the return; the size
  // leaves out the closing zero byte.
  return {reinterpret_cast<const std::uint8_t*>(kKeyCheckLabel.data()), kKeyCheckLabel.size()};
}

}  // namespace

const json::Record& json_record(const KeyCheckWire*) {
  static const json::Record record("struct KeyCheckWire", json::required("nonce", &KeyCheckWire::nonce),
                                   json::required("bytes", &KeyCheckWire::bytes));
  return record;
}

Result<KeyCheckWire> seal_key_check(const crypto::VaultKey& key, const VaultId& vault_id) {
  auto sealed = crypto::seal_item(label_bytes(), key, vault_id.bytes, crypto::kKeyCheckId, std::nullopt,
                                  crypto::SealDomain::KeyCheck);
  if (!sealed) return sealed.failure();
  return KeyCheckWire{{sealed->nonce.begin(), sealed->nonce.end()}, std::move(sealed->ciphertext)};
}

bool key_check_opens(const KeyCheckWire& check, const crypto::VaultKey& key, const VaultId& vault_id) {
  auto opened = crypto::open_item(check.bytes, check.nonce, key, vault_id.bytes, crypto::kKeyCheckId, std::nullopt,
                                  crypto::SealDomain::KeyCheck);
  if (!opened) return false;
  ByteView label = label_bytes();
  // Lengths are compared first because sodium_memcmp reads label.size() bytes from both sides; its
  // time does not depend on where they differ.
  return opened->size() == label.size() && sodium_memcmp(opened->data(), label.data(), label.size()) == 0;
}

db::SealedRow key_check_row(const KeyCheckWire& check) {
  return db::SealedRow{EncState::Sealed, check.nonce, check.bytes};
}

// Besides failure there are three answers: none without a row, false for a row that is not sealed
// or lacks its nonce, and otherwise the result of key_check_opens. A caller must not take none for
// a refusal.
Result<std::optional<bool>> stored_key_check_accepts(db::Store& store, const crypto::VaultKey& key,
                                                     const VaultId& vault_id) {
  auto row = store.get_key_check_row();
  if (!row) return row.failure();
  if (!*row) return std::optional<bool>{};
  const db::SealedRow& stored = **row;
  if (stored.enc != EncState::Sealed || !stored.nonce) return std::optional<bool>{false};
  return std::optional<bool>{key_check_opens(KeyCheckWire{*stored.nonce, stored.payload}, key, vault_id)};
}

Result<std::optional<KeyCheckWire>> make_key_check(const Vault& vault) {
  crypto::SealingKeys keys = vault.sealing_keys();
  if (keys.key == nullptr) return std::optional<KeyCheckWire>{};
  auto check = seal_key_check(*keys.key, keys.vault_id);
  if (!check) return check.failure();
  return std::optional<KeyCheckWire>{std::move(*check)};
}

// A vault without a key writes nothing and still succeeds.
Result<void> store_own_key_check(Vault& vault) {
  auto check = make_key_check(vault);
  if (!check) return check.failure();
  if (!*check) return {};
  return vault.connection().put_key_check_row(key_check_row(**check));
}

Result<bool> verify_key_check(const VaultHeader& other, std::string_view passphrase,
                              const KeyCheckWire& check) {
  // Without salt and parameters no key can be derived, so this is an error and not the false of a
  // wrong passphrase.
  if (!other.kdf_salt || !other.kdf_params) {
    return fail("that vault's header carries no key derivation parameters");
  }
  auto key = crypto::derive_key(passphrase, *other.kdf_salt, *other.kdf_params);
  if (!key) return key.failure();
  return key_check_opens(check, *key, other.vault_id);
}

}  // namespace tsl::vault
