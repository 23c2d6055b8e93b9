#pragma once
// A received Send page, checked and then applied as one transaction. The checks come first and
// change nothing: every note must be one this device asked for in its Want, and not yet received;
// every field must be what a local save would store (ids, times, colours, sizes); a catalogue
// entry or deletion that names a stored item of another kind is refused. A refused page is
// refused whole. The page's deletions, catalogue, notes (with their merge bases, sync bases,
// conflict snapshots and tombstones) and snapshots then go into the vault in one commit.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "base/ids.h"
#include "base/result.h"
#include "sync/exchange/counts.h"
#include "sync/exchange/intake.h"
#include "sync/wire/messages.h"
#include "vault/vault.h"

namespace tsl::sync {

// The ids of this device's Want that no page has brought yet.
using AwaitedNotes = std::unordered_set<std::string>;

// The first fault of the page as a text naming the item, nothing changed; the notes of a page
// that passes leave `awaited`.
Result<void> check_page(vault::Vault& vault, const message::Send& page, AwaitedNotes& awaited);

// What the page's intake answers besides its counts.
struct PageApplied {
  std::uint64_t deletion_seq = 0;  // the highest seq of its deletions, 0 for none
  std::uint64_t snapshot_seq = 0;  // the highest seq of its snapshots, 0 for none
};

// Deletions, catalogue, notes, snapshots, in one transaction: on an error nothing of the page
// stays. `first_reconcile` as apply_note_body takes it; `snapshots` as apply_snapshots does.
Result<PageApplied> apply_page(vault::Vault& vault, const PeerId& peer, const message::Send& page,
                               bool first_reconcile, ReconcileCounts& counts, SnapshotRun& snapshots);

}  // namespace tsl::sync
