#pragma once
// The field stages of a received note that exists here, run after its text stage: placement
// (parent and sort), leaf colour, note colour with its treatment, and tags. Each takes the
// received value when the sender's updated time is later, or on equal times when the received
// value wins the stage's fixed tie-break; only apply_note_body runs them.
#include <string_view>

#include "base/ids.h"
#include "base/result.h"
#include "sync/exchange/counts.h"
#include "sync/wire/messages.h"
#include "vault/vault.h"

namespace tsl::sync {

// `stored_updated` is the note's updated time as it was before the text stage. Comparing with the
// stamp the text stage may just have written instead would let one device take a received
// colour while the other keeps its own, both then dropping their bases: the two would differ for
// good. Each stage that applies adds 1 to merged; the other paired devices get their bases, the
// sender none, as it holds the values taken.
Result<void> reconcile_fields(vault::Vault& vault, const ItemId& note, const PeerId& sender, const NoteBody& body,
                              std::string_view stored_updated, ReconcileCounts& counts);

}  // namespace tsl::sync
