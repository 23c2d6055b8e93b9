#pragma once
// The pairing rows: offering this device's vault, reading a pairing link, joining, and completing
// or cancelling a join that waits for a passphrase.
#include <vector>

#include "dispatch/command.h"

namespace tsl::sync {

void add_pairing_rows(std::vector<dispatch::Command>& table);

}  // namespace tsl::sync
