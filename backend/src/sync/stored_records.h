#pragma once
// The sync records the intake reads back: a note's merge base with one device, and the name a
// device is known by here.
#include <optional>
#include <string>

#include "base/result.h"
#include "base/ids.h"
#include "sync_store/records.h"
#include "vault/vault.h"

namespace tsl::sync {

// None when there is no base row; a row that does not open or parse is an error.
Result<std::optional<sync_store::BaseRecord>> read_sync_base(vault::Vault& vault, const ItemId& note,
                                                        const PeerId& peer);

// The device's recorded name, or "another device" when this vault holds no record of it.
Result<std::string> peer_display_name(vault::Vault& vault, const PeerId& peer);

}  // namespace tsl::sync
