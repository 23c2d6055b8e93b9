#pragma once
// The intake of a received page besides its notes: the other device's deletions, its tags and
// templates (the catalogue) and its history snapshots; and the local tombstones turned into the
// deletions this device sends. A page is applied deletions first, then catalogue, then notes,
// then snapshots.
//
// Deletions travel on: deleting an item because a peer deleted it records a tombstone here too,
// numbered by this device. A note changed here since the last agreement with the sender survives
// its deletion there. Blobs are never deleted by a peer; only the orphan sweep removes them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "db/rows.h"
#include "sync/exchange/counts.h"
#include "sync/wire/messages.h"
#include "vault/vault.h"

namespace tsl::sync {

// A catalogue entry or deletion applies only to an item of its own kind: replacing or deleting a
// note as if it were a tag would lose its text without its deletion snapshot. "it names a stored
// {}, not a {}" when an item of another kind has the id; nothing stored is fine.
Result<void> check_stored_kind(vault::Vault& vault, const ItemId& id, ItemKind kind);

// Adds to deleted; answers the highest seq of the list (0 for none), skipped deletions included.
Result<std::uint64_t> apply_deletions(vault::Vault& vault, const PeerId& peer,
                                      std::span<const Deletion> deletions, ReconcileCounts& counts);

// Both refuse an entry that names an item of another kind with check_stored_kind's text.
// Takes each tag or template that is newer than the local one (the smaller fingerprint on equal
// times), never one deleted here, then removes all but the smallest id of tags named alike. Adds
// to merged.
Result<void> apply_catalogue(vault::Vault& vault, const PeerId& peer, std::span<const CatalogueEntry> entries,
                             ReconcileCounts& counts);

// New snapshots of one note stored in one exchange. A device sends those made since the last
// exchange, a handful a note; a first exchange may carry a long history, which then comes in over
// several exchanges. A paired device cannot bury a note's history under forged ones in one go.
inline constexpr std::size_t kMaxSnapshotsPerNoteAndRun = 256;

// What the snapshots of one exchange have stored so far.
struct SnapshotRun {
  // The seq this device's Offer said it holds every snapshot up to: the other device sends only
  // those above it, so one at or below it is none that it sends.
  std::uint64_t announced = 0;
  std::unordered_map<std::string, std::size_t> stored_per_note;  // by note id text
  std::optional<std::uint64_t> lowest_left;  // the lowest seq of those left for a later exchange

  // The snapshot seq to acknowledge when `highest` came: below every one left, so that the
  // other device sends them again.
  std::uint64_t acknowledged(std::uint64_t highest) const;
};

// Stores each snapshot this vault lacks that is numbered above `run.announced`, up to
// kMaxSnapshotsPerNoteAndRun new ones of a note in the run; answers the highest seq of the list
// (0 for none), skipped snapshots included. A conflict snapshot new here, of a note here, adds to
// conflicted: the other device found the conflict after its run, in text typed there.
Result<std::uint64_t> apply_snapshots(vault::Vault& vault, const PeerId& peer,
                                      std::span<const SnapshotPayload> payloads,
                                      SnapshotRun& run, ReconcileCounts& counts);

// The tombstones as deletions, in their order, without those of blobs.
std::vector<Deletion> deletions_from_tombstones(std::span<const db::Tombstone> tombstones);

}  // namespace tsl::sync
