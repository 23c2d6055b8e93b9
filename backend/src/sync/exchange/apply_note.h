#pragma once
// Applying one note received from a paired device. A note new here is created as it came. A note
// both devices hold is reconciled in two stages: its title and text merged three ways against the
// merge base kept for the sender, then its place in the tree, its colours and its tags, each
// decided by the two sides' updated times with a fixed tie-break. Where the texts conflict, one
// whole version stays the note and the other becomes a conflict snapshot whose id both devices
// derive alike, so that both end with the same note and the same snapshot.
#include <span>
#include <string_view>

#include "base/ids.h"
#include "base/result.h"
#include "sync/exchange/counts.h"
#include "sync/wire/messages.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::sync {

// A note's title and text as one device holds them.
struct Version {
  std::string_view title;
  std::string_view content;

  bool operator==(const Version&) const = default;
};

// `first_reconcile` is true while no exchange with the sender has completed. `others` are the
// paired devices but the sender (sync_store::paired_peers_except), listed once for a page: a note
// new here gets their bases. Adds to received, merged and conflicted. Its writes join the
// caller's transaction when one is open (a page is applied as one); on their own they are not one
// transaction: on an error, what was written stays and the sender's base stays with it, so a
// later exchange applies the note again.
Result<void> apply_note_body(vault::Vault& vault, const PeerId& peer, const NoteBody& body,
                             bool first_reconcile, std::span<const PeerId> others, ReconcileCounts& counts);

// Keeps the losing version as a snapshot of kind conflict, labelled with the sender's name, and
// answers whether it made it now: nothing is written when an item with the derived id exists
// already. "Note not found" when the note is gone.
Result<bool> conflict_snapshot(vault::Vault& vault, const ItemId& note, const PeerId& peer,
                               const Version& loser, const Version& winner);

// Whether putting `note` under `parent` would make it its own ancestor; the walk up from the
// parent is bounded by the number of notes, and a chain that leaves the list ends it.
bool creates_parent_cycle(const vault::ItemList<vault::NoteMeta>& notes, const ItemId& parent,
                          const ItemId& note);

}  // namespace tsl::sync
