/*
 * Turns vault contents into the parts of an exchange: id and fingerprint pairs go out, the other
 * side's pairs are compared with local fingerprints to give the wanted ids, and wanted ids become
 * records. For those records send_order fixes the sequence from ids and parents alone, and
 * next_note_page then loads texts along it with a cursor the caller keeps. The full read of a
 * first exchange leaves fingerprints and parents in OfferedNotes, which want_ids and send_order
 * use in place of further reads. A failed vault read ends the method with that failure.
 */
#include "sync/exchange/offers.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/orders.h"
#include "db/store.h"
#include "sync/exchange/fingerprint.h"
#include "sync/exchange/intake.h"
#include "sync/exchange/note_text.h"
#include "sync/wire/pages.h"
#include "vault/codecs.h"

namespace tsl::sync {
namespace {

// Each note once, its row opened as it is read: the fingerprint for the offer, the parent for the
// send order.
Result<OfferedNotes> offer_all_notes(vault::Vault& vault) {
  struct Listed {
    ItemId id;
    std::int64_t sort = 0;
    std::string fingerprint;
    std::optional<std::string> parent;
    std::vector<std::string> blobs;
  };
  std::vector<Listed> listed;
  auto walked = vault::visit_notes_with_texts(
      vault, ItemKind::Note, [&](const ItemId& id, vault::NoteMeta&& meta, std::string_view text) -> Result<void> {
        // The braces evaluate left to right, so the fingerprint is taken while `meta` is still
        // whole; moving parent or blobs out ahead of it would change the result.
        listed.push_back(Listed{id, meta.sort, note_fingerprint(meta, text), std::move(meta.parent), std::move(meta.blobs)});
        return {};
      });
  if (!walked) return walked.failure();
  stable_sort_by(listed, [](const Listed& note) { return NoteOrderKey{note.sort, note.id.view()}; }, note_order);
  OfferedNotes offered;
  offered.every_note = true;
  offered.notes.reserve(listed.size());
  offered.parents.reserve(listed.size());
  for (auto& note : listed) {
    std::string id = item_id_hex(note.id);
    if (!note.blobs.empty()) offered.links.emplace(id, std::move(note.blobs));
    // A note without a parent gets an entry too, so send_order can tell "has no parent" from "not
    // read yet".
    offered.parents.emplace(id, std::move(note.parent));
    // Moves the id, so it has to follow the two maps that copy it.
    offered.notes.emplace_back(std::move(id), std::move(note.fingerprint));
  }
  return offered;
}

Result<std::vector<OfferedNote>> offer_changed_notes(vault::Vault& vault, const PeerId& peer) {
  auto ids = changed_notes_for(vault, peer);
  if (!ids) return ids.failure();
  std::vector<OfferedNote> offered;
  for (const auto& id : *ids) {
    auto fingerprint = stored_note_fingerprint(vault, id);
    if (!fingerprint) return fingerprint.failure();
    if (*fingerprint) offered.emplace_back(item_id_hex(id), std::move(**fingerprint));
  }
  return offered;
}

}  // namespace

// Filters without reordering, so the ids keep the order the store lists them in.
Result<std::vector<ItemId>> changed_notes_for(vault::Vault& vault, const PeerId& peer) {
  auto ids = vault.connection().sync_base_notes_of_peer(peer);
  if (!ids) return ids.failure();
  std::vector<ItemId> present;
  present.reserve(ids->size());
  for (const ItemId& id : *ids) {
    auto exists = vault.connection().item_exists(id);
    if (!exists) return exists.failure();
    if (*exists) present.push_back(id);
  }
  return present;
}

Result<OfferedNotes> offer_notes(vault::Vault& vault, const PeerId& peer, bool first_reconcile) {
  if (first_reconcile) return offer_all_notes(vault);
  auto changed = offer_changed_notes(vault, peer);
  if (!changed) return changed.failure();
  // Only `notes` is filled: with every_note false want_ids reads stored fingerprints, and with no
  // parents send_order reads metadata.
  OfferedNotes offered;
  offered.notes = std::move(*changed);
  return offered;
}

std::vector<std::string> offered_ids(std::span<const OfferedNote> offered) {
  std::vector<std::string> ids;
  ids.reserve(offered.size());
  for (const auto& [id, fingerprint] : offered) ids.push_back(id);
  return ids;
}

Result<std::vector<std::string>> want_ids(vault::Vault& vault, std::span<const OfferedNote> offered,
                                          const OfferedNotes* mine) {
  std::unordered_map<std::string_view, std::string_view> known;
  // Only a complete list can stand for the vault. In a list of changed notes a missing id may just
  // mean an unchanged note, which would then be wanted for nothing.
  if (mine && mine->every_note) {
    known.reserve(mine->notes.size());
    for (const auto& [id, fingerprint] : mine->notes) known.emplace(id, fingerprint);
  }
  std::vector<std::string> wanted;
  for (const auto& [id_text, fingerprint] : offered) {
    auto id = parse_item_id(id_text);
    if (!id) return id.failure();
    if (mine && mine->every_note) {
      // Looks up the text item_id_hex gives, the form the local list was built with, while the
      // want repeats the id exactly as offered.
      const auto found = known.find(item_id_hex(*id));
      // With a:f1 and b:f2 here, an offer of a:f1, b:f9 and c:f3 wants b, whose fingerprint
      // differs, and c, which is absent.
      if (found == known.end() || found->second != fingerprint) wanted.push_back(id_text);
      continue;
    }
    auto local = stored_note_fingerprint(vault, *id);
    if (!local) return local.failure();
    if (!*local || **local != fingerprint) wanted.push_back(id_text);
  }
  return wanted;
}

namespace {

// Filled by position: keep the order of NoteBody's fields, since neighbours such as created and
// updated could be swapped unnoticed.
NoteBody record_of(const std::string& id_text, vault::NoteMeta&& stored, std::string content) {
  return NoteBody{id_text,         std::move(stored.title),      std::move(content),
                  std::move(stored.parent),   stored.sort,       std::move(stored.created),
                  std::move(stored.updated),  std::move(stored.leaf_color), std::move(stored.note_color),
                  std::move(stored.note_color_treatment), std::move(stored.tags)};
}

// The wanted note's record with its text, or none when the note is gone.
Result<std::optional<NoteBody>> load_record(vault::Vault& vault, const std::string& id_text) {
  auto id = parse_item_id(id_text);
  if (!id) return id.failure();
  auto meta = vault::load_note_meta(vault, *id);
  if (!meta) return meta.failure();
  // The metadata decides whether the note exists, because load_note_text answers the empty text
  // both for a missing item and for one without a body.
  if (!*meta) return std::optional<NoteBody>();
  auto text = load_note_text(vault, *id);
  if (!text) return text.failure();
  return std::optional(record_of(id_text, std::move(**meta), std::string(text->view())));
}

}  // namespace

// Holds every record with its text at once, in the order asked, without the parent ordering of
// send_order or the size limit of next_note_page.
Result<std::vector<NoteBody>> notes_for_want(vault::Vault& vault, std::span<const std::string> wanted) {
  std::vector<NoteBody> notes;
  for (const auto& id_text : wanted) {
    auto record = load_record(vault, id_text);
    if (!record) return record.failure();
    if (*record) notes.push_back(std::move(**record));
  }
  return notes;
}

Result<std::vector<std::string>> send_order(vault::Vault& vault, std::span<const std::string> wanted,
                                            const NoteParents& known) {
  // Records with their ids and parents alone: all that parents_first looks at.
  std::vector<NoteBody> placed;
  placed.reserve(wanted.size());
  for (const auto& id_text : wanted) {
    NoteBody note;
    note.id = id_text;
    // An entry holding no parent is an answer as well; only an id without an entry costs a
    // metadata read.
    if (const auto found = known.find(id_text); found != known.end()) {
      note.parent = found->second;
    } else {
      auto id = parse_item_id(id_text);
      if (!id) return id.failure();
      auto meta = vault::load_note_meta(vault, *id);
      if (!meta) return meta.failure();
      // Drops a note found to be gone. One taken from `known` is not looked up here, so its
      // absence shows only when next_note_page loads it.
      if (!*meta) continue;
      note.parent = std::move((*meta)->parent);
    }
    placed.push_back(std::move(note));
  }
  std::vector<std::string> order;
  order.reserve(placed.size());
  for (auto& note : parents_first(std::move(placed))) order.push_back(std::move(note.id));
  return order;
}

Result<std::vector<NoteBody>> next_note_page(vault::Vault& vault, std::span<const std::string> order,
                                             std::size_t& next) {
  std::vector<NoteBody> page;
  std::size_t counted = 0;
  for (; next < order.size(); ++next) {
    // Asked before the next record is loaded, with what the page already holds: the record that
    // fills a page stays on it, and `next` is left at the first id not yet read.
    if (page_full(page.size(), counted)) break;
    auto record = load_record(vault, order[next]);
    if (!record) return record.failure();
    // The loop still advances `next`, so a page can come back empty with `next` at the end when
    // all the remaining notes are gone.
    if (!*record) continue;
    counted += page_size(**record);
    page.push_back(std::move(**record));
  }
  return page;
}

// Places one generation per pass. For c under b, b under a, then a: the first pass places a, the
// second b, the third c, giving a, b, c.
std::vector<NoteBody> parents_first(std::vector<NoteBody> notes) {
  std::unordered_set<std::string> sent;
  // Collected before any note is moved out. A parent outside this set will not travel in the
  // batch, so its child need not wait for it.
  for (const auto& note : notes) sent.insert(note.id);
  std::unordered_set<std::string> placed;
  std::vector<NoteBody> ordered;
  ordered.reserve(notes.size());
  while (!notes.empty()) {
    std::vector<NoteBody> deferred;
    std::vector<std::string> placed_now;
    for (auto& note : notes) {
      // Placed as the pass began: a child never moves up within the pass its parent moves in.
      const bool ready = !note.parent || !sent.contains(*note.parent) || placed.contains(*note.parent);
      if (ready) {
        // Copies the id before the next line moves the note away.
        placed_now.push_back(note.id);
        ordered.push_back(std::move(note));
      } else {
        deferred.push_back(std::move(note));
      }
    }
    // A pass that places nothing means the rest wait on a cycle, and further passes would loop
    // forever. With x under y, y under x and z under x, all three are appended in their present
    // order.
    if (placed_now.empty()) {
      std::ranges::move(deferred, std::back_inserter(ordered));
      break;
    }
    placed.insert(placed_now.begin(), placed_now.end());
    notes = std::move(deferred);
  }
  return ordered;
}

Result<std::vector<Deletion>> deletions_since(vault::Vault& vault, std::uint64_t watermark) {
  auto tombstones = vault.connection().tombstones_since(watermark);
  if (!tombstones) return tombstones.failure();
  return deletions_from_tombstones(*tombstones);
}

Result<std::vector<SnapshotPayload>> snapshots_since(vault::Vault& vault, std::uint64_t seq) {
  auto snapshots = vault::list_snapshots(vault, ItemKind::Snapshot);
  if (!snapshots) return snapshots.failure();
  std::vector<SnapshotPayload> payloads;
  for (auto& [id, meta] : *snapshots) {
    // Strictly above: for 5, snapshot 5 is left out and 6 is taken. Testing the metadata first
    // spares reading the texts of those left out.
    if (meta.seq <= seq) continue;
    auto text = load_note_text(vault, id);
    if (!text) return text.failure();
    payloads.push_back(SnapshotPayload{item_id_hex(id), std::move(meta), std::string(text->view())});
  }
  stable_sort_by(payloads, [](const auto& payload) { return payload.meta.seq; }, snapshot_seq_order);
  return payloads;
}

Result<bool> has_changes_for(vault::Vault& vault, const PeerId& peer, const sync_store::PeerRecord& record) {
  auto changed = changed_notes_for(vault, peer);
  if (!changed) return changed.failure();
  if (!changed->empty()) return true;
  auto max = vault.connection().max_tombstone_seq();
  if (!max) return max.failure();
  // With no tombstone the highest counts as 0. A highest seq of 7 against an acknowledged 7 is no
  // change; 8 is one.
  return max->value_or(0) > record.ack_watermark;
}

Result<std::vector<CatalogueEntry>> catalogue_entries(vault::Vault& vault) {
  std::vector<CatalogueEntry> entries;
  // The order of this list puts tags ahead of templates. The kind travels as its integer value,
  // which check_page turns back with item_kind_from_int.
  for (const auto kind : {ItemKind::Tag, ItemKind::Template}) {
    auto items = vault::list_meta_values(vault, kind);
    if (!items) return items.failure();
    for (auto& [id, meta] : *items) {
      entries.push_back(CatalogueEntry{item_id_hex(id), static_cast<std::int64_t>(kind), std::move(meta)});
    }
  }
  return entries;
}

}  // namespace tsl::sync
