#pragma once
// Paired devices and their merge bases, put into the fixture's vault as sync pairing would.
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "db/store.h"
#include "sync_store/codecs.h"
#include "sync_store/records.h"
#include "vault/vault.h"

namespace tsl::notes::testing {

inline PeerId peer_of(std::uint8_t first) {
  PeerId id;
  id.bytes.fill(0x66);
  id.bytes.front() = first;
  return id;
}

inline void pair_device(vault::Vault& vault, std::uint8_t peer) {
  sync_store::PeerRecord record;
  record.name = "device";
  record.paired_at = "2024-01-01T00:00:00Z";
  auto row = sync_store::seal_peer_record(vault, peer_of(peer), record);
  ASSERT_TRUE(row) << row.error();
  auto put = vault.connection().put_sync_peer_row(*row);
  ASSERT_TRUE(put) << put.error();
}

// The base stored for the note and device, or none.
inline std::optional<sync_store::BaseRecord> base_of(vault::Vault& vault, const ItemId& note, std::uint8_t peer) {
  auto row = vault.connection().get_sync_base_row(note, peer_of(peer));
  EXPECT_TRUE(row) << row.error();
  if (!row || !*row) return std::nullopt;
  auto record = sync_store::open_sync_base(vault, **row);
  EXPECT_TRUE(record) << record.error();
  return record ? std::optional(*record) : std::nullopt;
}

}  // namespace tsl::notes::testing
