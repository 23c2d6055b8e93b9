#pragma once
// The floor for listing notes: the rows read and decrypted with nothing of ours in between.
// Listing benchmarks run it over the same vault, in the same run, to compare against.
#include <sodium.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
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

}  // namespace tsl::bench
