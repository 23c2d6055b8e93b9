#pragma once
// Two devices holding one vault, as the exchange tests set them up: each has a static key, and
// each holds the other's peer record under that key. They share the vault's addressing key, and
// the laptop's vault id stands for both in the handshake.
#include <string>

#include "base/hex.h"
#include "fixture.h"
#include "sync/devices/peers.h"
#include "sync/devices/secret_key.h"

namespace tsl::sync::testing {

// The record of a device paired with `vault`, stored under the other device's id.
inline void save_paired_record(vault::Vault& vault, const PeerId& other, std::string name, const PublicKey& key) {
  sync_store::PeerRecord record;
  record.name = std::move(name);
  record.static_key = hex_string(key);
  record.paired_at = "2024-01-01T00:00:00Z";
  ASSERT_TRUE(save_peer(vault, other, record));
}

struct PairedDevices {
  PairedDevices()
      : laptop(dir, "laptop", 0xA1),
        desktop(dir, "desktop", 0xB2, std::span<const std::uint8_t>(laptop.vault().header().addressing_key)) {
    save_paired_record(laptop.vault(), desktop.id(), desktop.name(), desktop_key.public_key());
    save_paired_record(desktop.vault(), laptop.id(), laptop.name(), laptop_key.public_key());
  }

  tsl::testing::TempDir dir;
  SecretKey laptop_key = SecretKey::generate().value();
  SecretKey desktop_key = SecretKey::generate().value();
  Device laptop;
  Device desktop;
};

}  // namespace tsl::sync::testing
