/*
 * Creates, moves, deletes and recovers notes in a tree that exists only as a parent id and a sort
 * number in each note's meta. Moves and deletions load all note rows, seal every change in memory
 * and hand the lot to one store call, so a failure while planning writes nothing. Moves and new
 * notes are stored through sync_store's marked writes, deletions through the db functions. A
 * deletion first builds a snapshot from the stored text, and recovery finds that snapshot and puts
 * the note back under its former id.
 */
#include "notes/tree_operations.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/clock.h"
#include "base/secure.h"
#include "blobs/blobs.h"
#include "db/changes.h"
#include "db/store.h"
#include "notes/note_records.h"
#include "notes/snapshots.h"
#include "sync_store/marked_writes.h"
#include "vault/id_lists.h"

namespace tsl::notes {

namespace {

using NoteRows = vault::ItemList<vault::NoteMeta>;
using Parent = std::optional<std::string_view>;

// Two absent parents are equal, so root notes count as siblings of each other. Ids are compared as
// text, letter case included.
bool has_parent(const vault::NoteMeta& meta, Parent parent) { return meta.parent == parent; }

std::optional<std::string> owned(Parent parent) {
  if (!parent) return std::nullopt;
  return std::string(*parent);
}

// Sort numbers are free-form signed values; stepping past the largest wraps instead of overflowing.
std::int64_t one_more(std::int64_t sort) {
  // Signed overflow is undefined, while unsigned addition wraps by rule. The largest 64-bit value
  // therefore becomes the smallest one.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(sort) + 1);
}

// The number after the largest among some siblings; 0 for none.
std::int64_t sort_after(std::optional<std::int64_t> largest) { return largest ? one_more(*largest) : 0; }

// The note's text as stored now; a note without a body has the empty text.
// It is note plaintext, so it is held where it wipes itself once the rows are built.
Result<SecureString> stored_text(vault::Vault& vault, const ItemId& id) {
  auto text = vault::load_note_body(vault, id);
  if (!text) return text.failure();
  return SecureString::take(std::move(*text).value_or(std::string()));
}

// A destination inside the moved note's subtree would leave a loop that no root reaches, after
// which the notes in it could be neither checkpointed nor deleted.
bool lies_in_subtree(const NoteRows& rows, const std::string& note_hex, std::string_view destination) {
  // Holds pointers into `rows`, which stays unchanged during the walk.
  std::unordered_map<std::string, const std::optional<std::string>*> parents;
  parents.reserve(rows.size());
  for (const auto& [id, meta] : rows) parents.emplace(item_id_hex(id), &meta.parent);
  std::unordered_set<std::string> visited;
  // The walk starts at the destination itself, so moving a note under itself is caught as well.
  // With A above B above C, moving A under C visits C, B, A and answers true; moving C under A
  // visits A, reaches the root and answers false.
  std::optional<std::string> current{std::string(destination)};
  while (current) {
    if (*current == note_hex) return true;
    // An id met twice means a loop that does not contain the note; without this test the walk
    // would not end.
    if (!visited.insert(*current).second) return false;
    auto found = parents.find(*current);
    // A parent id that no row bears ends the chain as the root does.
    if (found == parents.end()) return false;
    current = *found->second;
  }
  return false;
}

// The move's updates without its bases: the caller records them for its whole list at once.
Result<std::vector<MetaUpdate>> plan_move_updates(const vault::Vault& vault, const NoteRows& rows, const ItemId& note,
                                                  Parent destination, std::int64_t sort) {
  const auto moved = std::ranges::find(rows, note, &NoteRows::value_type::first);
  if (moved == rows.end()) return fail("Note not found");
  if (destination) {
    // Past this check the destination is exactly the hex id of a loaded note, so comparing it with
    // stored parents as text is enough.
    const bool found =
        std::ranges::any_of(rows, [&](const auto& row) { return item_id_hex(row.first) == *destination; });
    if (!found) return fail("Destination note not found");
    if (lies_in_subtree(rows, item_id_hex(note), *destination)) {
      return fail("A note cannot be moved into its own subtree");
    }
  }
  const std::string now = now_utc();
  std::vector<MetaUpdate> updates;
  for (const auto& [id, meta] : rows) {
    // Makes room at the wanted number: with siblings at 0, 1 and 2 and a move to 1, the last two
    // become 2 and 3. The moved note is skipped because it gets its own update below, even when it
    // stays under the same parent. The gap it leaves behind is not closed.
    if (id == note || !has_parent(meta, destination) || meta.sort < sort) continue;
    vault::NoteMeta shifted = meta;
    // A shifted sibling keeps its `updated` time; only the moved note gets a new one.
    shifted.sort = one_more(meta.sort);
    auto sealed = vault::seal_note_meta(vault, id, ItemKind::Note, shifted);
    if (!sealed) return sealed.failure();
    updates.push_back(std::move(*sealed));
  }
  vault::NoteMeta placed = moved->second;
  placed.parent = owned(destination);
  placed.sort = sort;
  placed.updated = now;
  auto sealed = vault::seal_note_meta(vault, note, ItemKind::Note, placed);
  if (!sealed) return sealed.failure();
  updates.push_back(std::move(*sealed));
  return updates;
}

// The children of `parent_hex` take `new_parent` and the time now; everything else stays. The
// rows in memory change with them.
Result<std::vector<MetaUpdate>> reparent_children(const vault::Vault& vault, NoteRows& rows,
                                                  const std::string& parent_hex,
                                                  const std::optional<std::string>& new_parent) {
  const std::string now = now_utc();
  std::vector<MetaUpdate> updates;
  for (auto& [id, meta] : rows) {
    // An absent parent differs from any id, so root notes are passed over here.
    if (meta.parent != parent_hex) continue;
    // The sort number stays, so a lifted child can end up with the same number as a new sibling.
    meta.parent = new_parent;
    meta.updated = now;
    auto sealed = vault::seal_note_meta(vault, id, ItemKind::Note, meta);
    if (!sealed) return sealed.failure();
    updates.push_back(std::move(*sealed));
  }
  return updates;
}

}  // namespace

vault::NoteMeta build_new_note_meta(std::string_view title, std::optional<std::string_view> parent,
                                    std::int64_t sort, bool auto_checkpoint) {
  vault::NoteMeta meta;
  meta.v = 1;
  meta.title = std::string(title);
  meta.parent = owned(parent);
  meta.sort = sort;
  meta.created = now_utc();
  // Copied instead of read from the clock again, so both times of a new note are exactly equal.
  meta.updated = meta.created;
  meta.auto_checkpoint = auto_checkpoint;
  return meta;
}

std::int64_t next_sort_order(const vault::ItemList<vault::NoteMeta>& rows, std::optional<std::string_view> parent) {
  // Starts empty and not at 0, so negative numbers count: a single sibling at -5 gives -4,
  // siblings at 3 and 7 give 8, and none gives 0.
  std::optional<std::int64_t> largest;
  for (const auto& row : rows) {
    if (!has_parent(row.second, parent)) continue;
    if (!largest || row.second.sort > *largest) largest = row.second.sort;
  }
  return sort_after(largest);
}

// For callers that have not loaded the rows: the largest number comes from the vault's
// sibling_orders.
Result<std::int64_t> next_sort_order(vault::Vault& vault, std::optional<std::string_view> parent) {
  auto largest = vault.sibling_orders().largest_sort_under(vault, parent);
  if (!largest) return largest.failure();
  return sort_after(*largest);
}

Result<std::string> create_note_item(vault::Vault& vault, std::string_view title,
                                     std::optional<std::string_view> parent, bool auto_checkpoint) {
  if (parent) {
    auto parent_id = parse_item_id(*parent);
    if (!parent_id) return parent_id.failure();
    auto exists = vault.connection().item_exists(*parent_id);
    if (!exists) return exists.failure();
    if (!*exists) return fail("Parent note not found");
  }
  auto sort = next_sort_order(vault, parent);
  if (!sort) return sort.failure();
  const vault::NoteMeta meta = build_new_note_meta(title, parent, *sort, auto_checkpoint);
  auto id = new_item_id();
  if (!id) return id.failure();
  // A new note starts with an empty text.
  if (auto put = sync_store::put_note_marked(vault, *id, meta, ""); !put) return put.failure();
  return item_id_hex(*id);
}

// Seals the updates and writes nothing, so a caller can join them with others before storing them.
Result<std::vector<MetaUpdate>> plan_note_move(vault::Vault& vault, const vault::ItemList<vault::NoteMeta>& rows,
                                               const ItemId& note, std::optional<std::string_view> destination,
                                               std::int64_t sort) {
  return plan_move_updates(vault, rows, note, destination, sort);
}

Result<void> move_note_item(vault::Vault& vault, const ItemId& note, std::optional<std::string_view> destination,
                            std::int64_t sort) {
  auto rows = load_notes_sorted(vault);
  if (!rows) return rows.failure();
  auto updates = plan_note_move(vault, *rows, note, destination, sort);
  if (!updates) return updates.failure();
  return sync_store::update_item_metas_marked(vault, *updates);
}

Result<void> move_note_item_as_leaf(vault::Vault& vault, const ItemId& note,
                                    std::optional<std::string_view> destination, std::int64_t sort) {
  auto rows = load_notes_sorted(vault);
  if (!rows) return rows.failure();
  const auto found = std::ranges::find(*rows, note, &NoteRows::value_type::first);
  if (found == rows->end()) return fail("Note not found");
  // A copy, because reparent_children takes it by reference while it rewrites parents in the same
  // rows.
  const std::optional<std::string> old_parent = found->second.parent;
  // Lifting the children first also lets a note move below its own former child: with A above B, B
  // goes to A's old parent, after which it no longer lies in A's subtree and the loop check lets A
  // under it.
  auto updates = reparent_children(vault, *rows, item_id_hex(note), old_parent);
  if (!updates) return updates.failure();
  // Planned on the changed rows, so the lifted children already count among the destination's
  // siblings; where a child has two updates the later carries both changes.
  auto moves = plan_move_updates(vault, *rows, note, destination, sort);
  if (!moves) return moves.failure();
  // The moves have to come last. If a child at 2 is lifted to the root and the note goes to the
  // root at 1, the first update holds the child at 2 and the second at 3, which must be the one
  // that stays.
  updates->insert(updates->end(), std::make_move_iterator(moves->begin()), std::make_move_iterator(moves->end()));
  return sync_store::update_item_metas_marked(vault, *updates);
}

Result<void> delete_note_item(vault::Vault& vault, const ItemId& note) {
  // Reading the one row first reports a missing note before the whole tree is loaded.
  auto row = vault.connection().get_item_meta_row(note);
  if (!row) return row.failure();
  if (!*row) return fail("Note not found");
  auto meta = vault::open_note_meta(vault, **row);
  if (!meta) return meta.failure();
  auto rows = load_notes_sorted(vault);
  if (!rows) return rows.failure();
  auto text = stored_text(vault, note);
  if (!text) return text.failure();
  auto breadcrumb = note_breadcrumb(*rows, meta->parent);
  if (!breadcrumb) return breadcrumb.failure();
  auto snapshot = create_snapshot(vault, note, *meta, text->view(), *breadcrumb,
                                  vault::SnapshotKind::Deletion, std::nullopt);
  if (!snapshot) return snapshot.failure();
  // The children's titles and texts do not change, so they get no bases.
  auto children = reparent_children(vault, *rows, item_id_hex(note), meta->parent);
  if (!children) return children.failure();
  // The snapshot, the children's new parents and the removal are handed over together, so the note
  // does not go without its snapshot being passed along.
  return db::tx_delete_note(vault.connection(), *snapshot, *children, note);
}

Result<std::uint64_t> delete_note_subtree_items(vault::Vault& vault, const ItemId& root) {
  auto rows = load_notes_sorted(vault);
  if (!rows) return rows.failure();
  // The ids run parallel to the rows: ids[i] belongs to row i. Both maps below store such
  // positions, so the rows must not be reordered or resized while they are in use.
  const std::vector<std::string> ids = vault::note_ids_hex(*rows);
  std::unordered_map<std::string, std::size_t> index_of;
  std::unordered_map<std::string, std::vector<std::size_t>> children_of;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    index_of.emplace(ids[i], i);
    if (const auto& parent = (*rows)[i].second.parent) children_of[*parent].push_back(i);
  }
  const auto start = index_of.find(item_id_hex(root));
  if (start == index_of.end()) return fail("Note not found");

  // Breadth first; an id met again (a loop in the parent chain) is passed over, so the walk ends.
  std::vector<std::size_t> order;
  std::unordered_set<std::size_t> taken;
  std::deque<std::size_t> queue{start->second};
  while (!queue.empty()) {
    const std::size_t next = queue.front();
    queue.pop_front();
    if (!taken.insert(next).second) continue;
    order.push_back(next);
    // Children join the back of the queue: A with the children B and C, and D under B, gives the
    // order A, B, C, D.
    if (auto children = children_of.find(ids[next]); children != children_of.end()) {
      queue.insert(queue.end(), children->second.begin(), children->second.end());
    }
  }

  // Breadcrumbs over the full rows still name the ancestors deleted with a descendant.
  std::map<std::string, vault::NoteMeta> by_id;
  vault::index_notes_by_id(*rows, by_id);
  std::vector<db::ItemRow> snapshots;
  // Filled in step with `snapshots`, so equal positions in the two lists belong to the same note.
  std::vector<ItemId> notes;
  snapshots.reserve(order.size());
  notes.reserve(order.size());
  for (const std::size_t i : order) {
    const auto& [id, meta] = (*rows)[i];
    // Loaded inside the loop, so one note's text is let go before the next is read.
    auto text = stored_text(vault, id);
    if (!text) return text.failure();
    auto breadcrumb = note_breadcrumb(by_id, meta.parent);
    if (!breadcrumb) return breadcrumb.failure();
    auto snapshot = create_snapshot(vault, id, meta, text->view(), *breadcrumb,
                                    vault::SnapshotKind::Deletion, std::nullopt);
    if (!snapshot) return snapshot.failure();
    snapshots.push_back(std::move(*snapshot));
    notes.push_back(id);
  }
  // Reached only when every note in the subtree has its snapshot; a single unreadable text or
  // failed seal stops the deletion with all notes in place.
  if (auto deleted = db::tx_delete_note_subtree(vault.connection(), snapshots, notes); !deleted) {
    return deleted.failure();
  }
  // Counts the root too, so a note without children answers 1.
  return static_cast<std::uint64_t>(notes.size());
}

Result<std::string> recover_deleted_note_item(vault::Vault& vault, const ItemId& note) {
  // The note comes back under its old id, so an item that has this id now would be overwritten
  // without this test.
  auto exists = vault.connection().item_exists(note);
  if (!exists) return exists.failure();
  if (*exists) return fail("This deleted note has already been recovered");
  const std::string note_hex = item_id_hex(note);
  auto snapshots = history_snapshots(vault, note_hex);
  if (!snapshots) return snapshots.failure();
  // Takes the first deletion snapshot in the list, which relies on history_snapshots giving the
  // newest first. A note deleted, recovered and deleted again has more than one; other kinds of
  // snapshot are skipped.
  const auto newest = std::ranges::find_if(
      *snapshots, [](const auto& row) { return row.second.kind == vault::SnapshotKind::Deletion; });
  if (newest == snapshots->end()) return fail("Deletion snapshot not found");
  const vault::SnapshotMeta& snapshot = newest->second;

  // The text is read by the snapshot's own id, since the note's item no longer exists.
  auto text = stored_text(vault, newest->first);
  if (!text) return text.failure();

  // The old parent when it still exists, otherwise the root.
  std::optional<std::string_view> parent;
  if (snapshot.parent) {
    auto parent_id = parse_item_id(*snapshot.parent);
    if (!parent_id) return parent_id.failure();
    auto parent_exists = vault.connection().item_exists(*parent_id);
    if (!parent_exists) return parent_exists.failure();
    // A view into the snapshot's meta, so `snapshots` has to outlive its use below.
    if (*parent_exists) parent = *snapshot.parent;
  }
  // The note goes after its present siblings; its sort number from before the deletion is not
  // restored.
  auto sort = next_sort_order(vault, parent);
  if (!sort) return sort.failure();
  // The title is the snapshot's, but both times are those of the recovery, and automatic
  // checkpoints are on whatever the note had before.
  vault::NoteMeta meta = build_new_note_meta(snapshot.note_title, parent, *sort, true);
  // The fresh meta lists no blobs, so the links are worked out again from the recovered text.
  meta.blobs = blobs::sorted_blob_refs(text->view());

  if (auto put = sync_store::put_note_marked(vault, note, meta, text->view()); !put) return put.failure();
  // Removed after the note is stored, so a failed write leaves the record of the deletion in
  // place.
  if (auto cleared = vault.connection().delete_tombstone(note); !cleared) return cleared.failure();
  return note_hex;
}

}  // namespace tsl::notes
