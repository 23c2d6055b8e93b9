#pragma once
// What this device puts on the wire in an exchange, computed from the vault alone: the notes it
// offers with their fingerprints, which offered notes it wants, the notes it sends for the other
// device's wants (parents before children), and the deletions, snapshots and catalogue entries of
// its first page. Nothing here writes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "sync/wire/messages.h"
#include "sync_store/records.h"
#include "vault/vault.h"

namespace tsl::sync {

// A note's id and fingerprint as texts, as one pair of an Offer.
using OfferedNote = std::pair<std::string, std::string>;

// The parent of each note as the offer read it, by id text.
using NoteParents = std::unordered_map<std::string, std::optional<std::string>>;

// The notes of an Offer, with the parents of those whose metadata the offer read, so that the
// send order of a first exchange needs no second pass over every note.
struct OfferedNotes {
  std::vector<OfferedNote> notes;
  NoteParents parents;
  // Set when the offer read every note of the vault (a first exchange): `notes` then holds each
  // local fingerprint, and `links` the images each note links (notes that link none are left out),
  // so that neither the wants nor the images of the notes held alike read the notes again.
  bool every_note = false;
  std::unordered_map<std::string, std::vector<std::string>> links;
};

// The notes changed here since the last agreement with the peer (those with a base for it) that
// still exist, by id bytes: what an exchange offers it after the first. A deleted note's base
// stays behind, but the note travels as its tombstone.
Result<std::vector<ItemId>> changed_notes_for(vault::Vault& vault, const PeerId& peer);

// On the first exchange with the peer every note, by sort number and then id bytes, read in one
// pass; afterwards the notes changed here since the last agreement (those with a base for the
// peer), by id bytes. A note gone meanwhile is left out.
Result<OfferedNotes> offer_notes(vault::Vault& vault, const PeerId& peer, bool first_reconcile);
std::vector<std::string> offered_ids(std::span<const OfferedNote> offered);

// The offered ids, in their order, whose note this vault lacks or holds with another fingerprint.
// An id that is not 32 hex digits ends it with parse_item_id's text.
// With `mine`, an offer that read every note here, its fingerprints stand for the stored notes.
Result<std::vector<std::string>> want_ids(vault::Vault& vault, std::span<const OfferedNote> offered,
                                          const OfferedNotes* mine = nullptr);

// The wanted notes as records, each under the id text as asked; a note gone is skipped.
Result<std::vector<NoteBody>> notes_for_want(vault::Vault& vault, std::span<const std::string> wanted);

// The same records with every parent that is sent before its children; one generation keeps its
// order, and records caught in a parent cycle come last with everything below them.
std::vector<NoteBody> parents_first(std::vector<NoteBody> notes);

// The wanted notes' ids in the order they travel: parents_first's order, from the parents in
// `known` and the metadata of the notes not in it, so that their texts are read only page by page
// (next_note_page).
Result<std::vector<std::string>> send_order(vault::Vault& vault, std::span<const std::string> wanted,
                                            const NoteParents& known = {});

// The next Send page of records from `next` on, read as the page rule cuts (sync/wire/pages.h);
// a note gone meanwhile is skipped. `next` moves past the page.
Result<std::vector<NoteBody>> next_note_page(vault::Vault& vault, std::span<const std::string> order,
                                             std::size_t& next);

// The deletions of every tombstone above the watermark, ascending by seq.
Result<std::vector<Deletion>> deletions_since(vault::Vault& vault, std::uint64_t watermark);

// Every snapshot numbered above `seq`, ascending by its seq.
Result<std::vector<SnapshotPayload>> snapshots_since(vault::Vault& vault, std::uint64_t seq);

// Whether this device holds a change the peer has not received: a note changed here since the last
// agreement with it, or a tombstone above what it acknowledged.
Result<bool> has_changes_for(vault::Vault& vault, const PeerId& peer, const sync_store::PeerRecord& record);

// Every tag, then every template, with its metadata as stored.
Result<std::vector<CatalogueEntry>> catalogue_entries(vault::Vault& vault);

}  // namespace tsl::sync
