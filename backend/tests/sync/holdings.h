#pragma once
// What two devices holding one vault must end up holding alike after they reconcile: every note
// with its fingerprint, the snapshot and image ids, the deleted ids and the tags and templates.
// Tombstone numbers are each device's own and are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blobs/blobs.h"
#include "fixture.h"
#include "sync/exchange/offers.h"

namespace tsl::sync::testing {

struct Holdings {
  std::vector<OfferedNote> notes;  // every note with its fingerprint
  std::vector<ItemId> snapshots;
  std::vector<ItemId> blobs;
  std::vector<std::string> tombstones;
  std::vector<CatalogueEntry> catalogue;
  bool operator==(const Holdings&) const = default;
};

template <class R>
std::vector<ItemId> ids_of(const vault::ItemList<R>& list) {
  std::vector<ItemId> ids;
  for (const auto& [id, meta] : list) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

inline Holdings holdings(vault::Vault& vault) {
  Holdings held;
  held.notes = offer_notes(vault, PeerId{}, true).value().notes;  // on a first exchange every note
  std::sort(held.notes.begin(), held.notes.end());
  held.snapshots = ids_of(vault::list_snapshots(vault, ItemKind::Snapshot).value());
  held.blobs = ids_of(vault::list_blobs(vault, ItemKind::Blob).value());
  for (const auto& tombstone : vault.connection().tombstones_since(0).value()) {
    held.tombstones.push_back(item_id_hex(tombstone.item));
  }
  std::sort(held.tombstones.begin(), held.tombstones.end());
  held.catalogue = catalogue_entries(vault).value();
  return held;
}
inline Holdings holdings(Device& device) { return holdings(device.vault()); }

// Member by member, so that a failure names what differs.
inline void expect_converged(vault::Vault& a, vault::Vault& b) {
  const Holdings left = holdings(a);
  const Holdings right = holdings(b);
  EXPECT_EQ(left.notes, right.notes);
  EXPECT_EQ(left.snapshots, right.snapshots);
  EXPECT_EQ(left.blobs, right.blobs);
  EXPECT_EQ(left.tombstones, right.tombstones);
  EXPECT_TRUE(left.catalogue == right.catalogue);
}
inline void expect_converged(Device& a, Device& b) { expect_converged(a.vault(), b.vault()); }

}  // namespace tsl::sync::testing
