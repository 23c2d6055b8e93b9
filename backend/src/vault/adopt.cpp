#include "db/statement.h"
#include "vault/header_row.h"
#include "db/transaction.h"
#include "vault/key_check.h"
#include "vault/vault.h"

namespace tsl::vault {

namespace {

constexpr std::string_view kUpdateHeader =
    "UPDATE vault SET format_version = ?1, vault_id = ?2, addressing_key = ?3,\n"
    "cipher = ?4, kdf_salt = ?5, kdf_params = ?6";

Result<void> update_header_row(db::Store& store, const VaultHeader& header) {
  auto stmt = store.connection().prepare(kUpdateHeader);
  if (!stmt) return stmt.failure();
  if (auto bound = bind_header_columns(*stmt, header); !bound) return bound;
  return stmt->run();
}

}  // namespace

Result<void> adopt_vault_header(Vault& vault, const VaultHeader& other,
                                const std::optional<KeyCheckWire>& key_check) {
  auto empty = vault_is_empty(vault);
  if (!empty) return empty.failure();
  if (!*empty) {
    return fail(
        "This device already has notes. Pairing adopts the other device's vault, so export or move "
        "these first.");
  }
  // The header, the other vault's key check and the emptied sync tables change together: sync
  // rows must never stay bound to the old vault id.
  std::optional<std::string> header_failure;
  auto adopted = db::with_transaction(vault.connection(), [&](db::Transaction& tx) -> Result<void> {
    if (auto updated = update_header_row(tx, other); !updated) {
      header_failure = updated.error();
      return updated;
    }
    if (auto cleared = tx.clear_sync_tables(); !cleared) return cleared;
    if (other.encrypted && key_check) return tx.put_key_check_row(key_check_row(*key_check));
    return tx.delete_key_check_row();
  });
  if (!adopted) {
    if (header_failure) return fail("failed to adopt the vault header: {}", *header_failure);
    return adopted.failure();
  }
  vault.header_ = other;
  // A key of the old header must not seal anything under the new one, sealed or plain.
  vault.key_.reset();
  return {};
}

}  // namespace tsl::vault
