/*
 * Binds a vault header to parameters 1 to 6, so a statement used with it must number its columns
 * in this order. The first failed bind ends the sequence; a missing salt or parameter set is bound
 * as an empty optional.
 */
#include "vault/header_row.h"

namespace tsl::vault {

Result<void> bind_header_columns(db::Statement& stmt, const VaultHeader& header) {
  std::optional<db::Bytes> salt;
  if (header.kdf_salt) salt = db::Bytes(header.kdf_salt->begin(), header.kdf_salt->end());
  std::optional<std::string> params;
  if (header.kdf_params) params = crypto::encode_kdf_params(*header.kdf_params);
  if (auto r = stmt.bind_int(1, header.format_version); !r) return r;
  if (auto r = stmt.bind_blob(2, header.vault_id.bytes); !r) return r;
  if (auto r = stmt.bind_blob(3, header.addressing_key); !r) return r;
  if (auto r = stmt.bind_int(4, header.encrypted ? 1 : 0); !r) return r;
  if (auto r = stmt.bind_optional_blob(5, salt); !r) return r;
  return stmt.bind_optional_text(6, params);
}

}  // namespace tsl::vault
