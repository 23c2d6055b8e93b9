/*
 * Takes in one received page in two steps: check_page reads the vault and refuses a faulty page,
 * and apply_page writes a page that passed. The field checks stop at the first fault and describe
 * only the field, and `named` then puts the item in front. Because apply_page goes straight to the
 * intake calls, check_page has to run before it. The awaited ids, the counts and the snapshot run
 * belong to the caller and carry over from page to page.
 */
#include "sync/exchange/page_intake.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "db/store.h"
#include "db/transaction.h"
#include "notes/field_checks.h"
#include "sync/exchange/apply_note.h"
#include "sync/exchange/intake.h"
#include "sync_store/bases.h"

namespace tsl::sync {
namespace {

using OptionalText = std::optional<std::string>;

// The view points into `text`, which must outlive it. An absent value stays distinct from an empty
// string.
std::optional<std::string_view> view_of(const OptionalText& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Names the field only; with the prefix from `named` a fault reads "note <id>: its parent: ...".
Result<void> check_id(std::string_view field, std::string_view text) {
  if (auto id = parse_item_id(text); !id) return fail("its {}: {}", field, id.error());
  return {};
}

Result<void> check_note_fields(const NoteBody& note) {
  if (auto id = parse_item_id(note.id); !id) return id.failure();
  if (note.parent) {
    if (auto checked = check_id("parent", *note.parent); !checked) return checked;
  }
  if (note.tags) {
    for (const auto& tag : *note.tags) {
      if (auto checked = check_id("tag", tag); !checked) return checked;
    }
  }
  if (auto checked = notes::check_time("created", note.created); !checked) return checked;
  if (auto checked = notes::check_time("updated", note.updated); !checked) return checked;
  if (auto checked = notes::check_color(view_of(note.leaf_color)); !checked) return checked;
  if (auto checked = notes::check_color(view_of(note.note_color)); !checked) return checked;
  if (auto checked = notes::check_color_treatment(view_of(note.note_color_treatment)); !checked) return checked;
  return notes::check_note_size(note.title, note.content);
}

Result<void> check_snapshot_fields(const SnapshotPayload& snapshot) {
  if (auto id = parse_item_id(snapshot.id); !id) return id.failure();
  if (auto checked = check_id("note", snapshot.meta.note); !checked) return checked;
  if (snapshot.meta.parent) {
    if (auto checked = check_id("parent", *snapshot.meta.parent); !checked) return checked;
  }
  if (auto checked = notes::check_time("created", snapshot.meta.created); !checked) return checked;
  return notes::check_note_size(snapshot.meta.note_title, snapshot.content);
}

// The only check of a catalogue entry's or deletion's id, so it is parsed here before the stored
// kind is compared.
Result<void> check_kind(vault::Vault& vault, std::string_view id_text, ItemKind kind) {
  auto id = parse_item_id(id_text);
  if (!id) return id.failure();
  return check_stored_kind(vault, *id, kind);
}

// A template because the page's item types are used here only through their `id`. That id may be
// the very thing at fault and of any length, so 64 characters are quoted at most; a valid one has
// 32.
template <class Item>
Result<void> named(std::string_view what, const Item& item, Result<void> checked) {
  if (checked) return {};
  return fail("{} {}: {}", what, item.id.substr(0, 64), checked.error());
}

}  // namespace

Result<void> check_page(vault::Vault& vault, const message::Send& page, AwaitedNotes& awaited) {
  std::unordered_set<std::string_view> on_page;
  for (const auto& note : page.notes) {
    // `awaited` does not shrink until the whole page has passed, so a repeated id would still be
    // found there; this set catches it.
    if (!on_page.insert(note.id).second) return fail("note {} came twice on one page", note.id.substr(0, 64));
    if (!awaited.contains(note.id)) return fail("note {} was not asked for", note.id.substr(0, 64));
    if (auto checked = named("note", note, check_note_fields(note)); !checked) return checked;
  }
  for (const auto& snapshot : page.snapshots) {
    if (auto checked = named("snapshot", snapshot, check_snapshot_fields(snapshot)); !checked) return checked;
  }
  for (const auto& entry : page.catalogue) {
    const auto kind = item_kind_from_int(entry.kind);
    // An unknown integer gives an empty kind, which differs from both and is skipped too, so
    // `*kind` below has a value.
    if (kind != ItemKind::Tag && kind != ItemKind::Template) continue;  // ignored by the intake
    auto checked = check_kind(vault, entry.id, *kind);
    if (auto refused = named(item_kind_name(*kind), entry, std::move(checked)); !refused) return refused;
  }
  for (const auto& deletion : page.deletions) {
    const auto kind = item_kind_from_int(deletion.kind);
    if (!kind) continue;  // ignored by the intake
    auto checked = check_kind(vault, deletion.id, *kind);
    if (auto refused = named(fmt::format("the deletion of {}", item_kind_name(*kind)), deletion, std::move(checked));
        !refused) {
      return refused;
    }
  }
  // Left until no check can fail, so a refused page leaves `awaited` as it was. After this, the
  // same note on a later page is refused as not asked for.
  for (const auto& note : page.notes) awaited.erase(note.id);
  return {};
}

Result<PageApplied> apply_page(vault::Vault& vault, const PeerId& peer, const message::Send& page,
                               bool first_reconcile, ReconcileCounts& counts, SnapshotRun& snapshot_run) {
  // Counted apart, so that a page rolled back counts for nothing.
  ReconcileCounts page_counts = counts;
  auto applied = db::with_transaction(vault.connection(), [&](db::Transaction&) -> Result<PageApplied> {
    PageApplied applied;
    auto deleted = apply_deletions(vault, peer, page.deletions, page_counts);
    if (!deleted) return deleted.failure();
    applied.deletion_seq = *deleted;
    if (auto taken = apply_catalogue(vault, peer, page.catalogue, page_counts); !taken) return taken.failure();
    // Read once inside the transaction, so each note of the page is applied against the same list
    // of other peers.
    auto others = sync_store::paired_peers_except(vault, peer);
    if (!others) return others.failure();
    // Keeps the page's order, in which a sender using send_order has put parents ahead of their
    // children.
    for (const NoteBody& note : page.notes) {
      if (auto done = apply_note_body(vault, peer, note, first_reconcile, *others, page_counts); !done) {
        return done.failure();
      }
    }
    auto snapshots = apply_snapshots(vault, peer, page.snapshots, snapshot_run, page_counts);
    if (!snapshots) return snapshots.failure();
    applied.snapshot_seq = *snapshots;
    return applied;
  });
  // Reached after the transaction has ended. page_counts began as a copy of the running totals, so
  // it replaces them and is not added.
  if (applied) counts = page_counts;
  return applied;
}

}  // namespace tsl::sync
