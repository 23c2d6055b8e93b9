#pragma once
// The floors for listing notes and for writing one: the rows read and decrypted, one sealed and
// written, or one row's body replaced, with nothing of ours in between. The benchmarks run them over the same vault, in the
// same run, to compare against.
#include <sodium.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "vault/vault.h"

namespace tsl::bench {

// Every note's meta and body opened, the length prefix stripped; answers the plaintext bytes.
inline std::size_t bare_list_notes(vault::Vault& vault) {
  sqlite3* db = vault.connection().handle();
  const crypto::VaultKey& key = *vault.sealing_keys().key;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, kind, enc, meta_nonce, meta, body_nonce, body FROM items WHERE kind = ?1", -1,
                     &stmt, nullptr);
  sqlite3_bind_int64(stmt, 1, 1);
  std::size_t opened_bytes = 0;
  std::vector<std::uint8_t> plain;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::uint8_t ad[33];
    std::memcpy(ad, vault.vault_id().bytes.data(), 16);
    std::memcpy(ad + 16, sqlite3_column_blob(stmt, 0), 16);
    for (int column : {4, 6}) {
      ad[32] = column == 4 ? 0 : 1;
      auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
      if (size == 0) continue;
      plain.resize(size);
      unsigned long long plain_size = 0;
      int failed = crypto_aead_xchacha20poly1305_ietf_decrypt(
          plain.data(), &plain_size, nullptr, static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, column)),
          size, ad, sizeof ad, static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, column - 1)),
          key.view().data());
      if (failed == 0 && plain_size >= 4) {
        std::uint32_t length = 0;
        std::memcpy(&length, plain.data(), 4);
        std::vector<std::uint8_t> value(plain.begin() + 4, plain.begin() + 4 + length);
        opened_bytes += value.size();
      }
    }
  }
  sqlite3_finalize(stmt);
  return opened_bytes;
}

// A note row written bare: its metadata and its empty text sealed, one INSERT; answers SQLite's code.
inline int bare_put_note_row(vault::Vault& vault, std::string_view meta) {
  sqlite3* db = vault.connection().handle();
  const crypto::VaultKey& key = *vault.sealing_keys().key;
  std::uint8_t id[16];
  randombytes_buf(id, sizeof id);
  std::uint8_t ad[33];
  std::memcpy(ad, vault.vault_id().bytes.data(), 16);
  std::memcpy(ad + 16, id, 16);
  std::uint8_t nonces[2][crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  std::vector<std::uint8_t> sealed[2];
  const std::uint32_t lengths[2] = {static_cast<std::uint32_t>(meta.size()), 0};
  for (int part = 0; part < 2; ++part) {
    std::vector<std::uint8_t> plain(4);
    std::memcpy(plain.data(), &lengths[part], 4);
    if (part == 0) plain.insert(plain.end(), meta.begin(), meta.end());
    ad[32] = static_cast<std::uint8_t>(part);
    randombytes_buf(nonces[part], sizeof nonces[part]);
    sealed[part].resize(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed[part].data(), &size, plain.data(), plain.size(), ad, sizeof ad,
                                               nullptr, nonces[part], key.view().data());
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT OR REPLACE INTO items (id, kind, enc, meta_nonce, meta, body_nonce, body) "
                     "VALUES (?1, 1, 1, ?2, ?3, ?4, ?5)",
                     -1, &stmt, nullptr);
  sqlite3_bind_blob(stmt, 1, id, sizeof id, SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt, 2, nonces[0], sizeof nonces[0], SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt, 3, sealed[0].data(), static_cast<int>(sealed[0].size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt, 4, nonces[1], sizeof nonces[1], SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt, 5, sealed[1].data(), static_cast<int>(sealed[1].size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return rc;
}

// One stored row's body replaced by `body` as it stands, one UPDATE; answers SQLite's code.
inline int bare_update_body(vault::Vault& vault, const ItemId& id, const std::vector<std::uint8_t>& body) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(vault.connection().handle(), "UPDATE items SET body = ?1 WHERE id = ?2", -1, &stmt, nullptr);
  sqlite3_bind_blob(stmt, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(stmt, 2, id.bytes.data(), static_cast<int>(id.bytes.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return rc;
}

}  // namespace tsl::bench
