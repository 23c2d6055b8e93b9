#pragma once
// The header's columns as both the insert and the adoption bind them (?1 … ?6). Internal.
#include "base/result.h"
#include "db/statement.h"
#include "vault/vault.h"

namespace tsl::vault {

Result<void> bind_header_columns(db::Statement& stmt, const VaultHeader& header);

}  // namespace tsl::vault
