#pragma once
// The sync records on their way into and out of their rows: merge bases bound to their note and
// peer, peer records to the peer's id, the identity record to its fixed id. The callers read and
// write the rows themselves; a missing row never reaches these.
#include "base/result.h"
#include "db/rows.h"
#include "sync_store/records.h"
#include "vault/vault.h"

namespace tsl::sync_store {

// "this record is encrypted and the vault is locked" / "encrypted record has no nonce" when it
// cannot be opened; "sync base payload is not valid JSON: {}" when it does not parse.
Result<BaseRecord> open_sync_base(const vault::Vault& vault, const db::BaseRow& row);
Result<db::BaseRow> seal_sync_base(const vault::Vault& vault, const ItemId& note, const PeerId& peer,
                                   const BaseRecord& record);

// "sync peer payload is not valid JSON: {}" when it does not parse.
Result<PeerRecord> open_peer_record(const vault::Vault& vault, const db::PeerRow& row);
Result<db::PeerRow> seal_peer_record(const vault::Vault& vault, const PeerId& peer, const PeerRecord& record);

// "sync identity payload is not valid JSON: {}" when it does not parse.
Result<IdentityRecord> open_identity_record(const vault::Vault& vault, const db::SealedRow& row);
Result<db::SealedRow> seal_identity_record(const vault::Vault& vault, const IdentityRecord& record);

}  // namespace tsl::sync_store
