#pragma once
// Paired devices and their merge bases, put into the fixture's vault as sync pairing would.
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "db/store.h"
#include "vault/sync_codecs.h"
#include "vault/sync_records.h"
#include "vault/vault.h"

namespace tsl::notes::testing {

inline vault::PeerId peer_of(std::uint8_t first) {
  vault::PeerId id;
  id.bytes.fill(0x66);
  id.bytes.front() = first;
  return id;
}

inline void pair_device(vault::Vault& vault, std::uint8_t peer) {
  vault::PeerRecord record;
  record.name = "device";
  record.paired_at = "2024-01-01T00:00:00Z";
  auto row = vault::seal_peer_record(vault, peer_of(peer), record);
  ASSERT_TRUE(row) << row.error();
  auto put = vault.connection().put_sync_peer_row(*row);
  ASSERT_TRUE(put) << put.error();
}

// The base stored for the note and device, or none.
inline std::optional<vault::BaseRecord> base_of(vault::Vault& vault, const vault::ItemId& note, std::uint8_t peer) {
  auto row = vault.connection().get_sync_base_row(note, peer_of(peer));
  EXPECT_TRUE(row) << row.error();
  if (!row || !*row) return std::nullopt;
  auto record = vault::open_sync_base(vault, **row);
  EXPECT_TRUE(record) << record.error();
  return record ? std::optional(*record) : std::nullopt;
}

}  // namespace tsl::notes::testing
