#include "notes/note_records.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

#include "base/handoff.h"
#include "base/orders.h"
#include "base/unicode.h"
#include "db/transaction.h"
#include "json/array_parts.h"
#include "json/record.h"
#include "notes/view_state.h"
#include "vault/id_lists.h"

namespace tsl::notes {

namespace {

constexpr std::string_view kBreadcrumbSeparator = " \u203A ";

// What a breadcrumb needs of one ancestor.
struct Ancestor {
  std::string title;
  std::optional<std::string> parent;
};

// The titles up the parent chain, root first; `find` answers none for an id that names no note,
// which ends the chain there.
template <class Find>
Result<std::string> join_ancestors(std::optional<std::string_view> parent, Find find) {
  std::set<std::string> visited;
  std::vector<std::string> titles;
  std::optional<std::string> current;
  if (parent) current.emplace(*parent);
  while (current) {
    if (!visited.insert(*current).second) return fail("Cannot checkpoint a note with a circular parent chain");
    auto found = find(*current);
    if (!found) return found.failure();
    if (!*found) break;
    titles.push_back(std::move((*found)->title));
    current = std::move((*found)->parent);
  }
  std::string breadcrumb;
  for (auto title = titles.rbegin(); title != titles.rend(); ++title) {
    if (title != titles.rbegin()) breadcrumb += kBreadcrumbSeparator;
    breadcrumb += *title;
  }
  return breadcrumb;
}

std::optional<ByteView> nonce_view(const std::optional<db::Bytes>& nonce) {
  if (!nonce) return std::nullopt;
  return ByteView(*nonce);
}

// The note's text from its listed row, when `keep` takes it (the empty text otherwise). The opened
// buffer wipes itself once the text is copied; a text not kept is never copied.
template <class Keep>
Result<std::string> open_note_text(vault::Vault& vault, const db::ItemRow& row, Keep keep) {
  if (!row.body || row.body->body.empty()) return std::string();
  auto opened = crypto::open_sealed(vault.sealing_keys(), row.body->body, nonce_view(row.body->body_nonce), row.enc,
                                    row.id.bytes, crypto::SealDomain::ItemBody);
  if (!opened) return opened.failure();
  if (!is_valid_utf8(opened->text())) return fail("note {} body is not valid UTF-8", item_id_hex(row.id));
  return keep(opened->text()) ? std::string(opened->text()) : std::string();
}

// A reference entry is written "#ref[…]", or "#ref\[…]" where an editor escaped the bracket.
bool holds_reference_entry(std::string_view text) {
  return text.find("#ref[") != std::string_view::npos || text.find("#ref\\[") != std::string_view::npos;
}

// The positions of the records in note_list_order; records equal under it keep their order.
template <class KeyOf>
std::vector<std::size_t> note_list_positions(std::size_t count, KeyOf key_of) {
  std::vector<std::size_t> positions(count);
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  stable_sort_by(positions, key_of, note_list_order);
  return positions;
}

// The positions are sorted rather than the records, so each record moves once and not at every
// pass of the merge.
void sort_in_note_list_order(std::vector<Note>& notes) {
  const auto positions = note_list_positions(
      notes.size(), [&](std::size_t at) { return NoteListOrderKey{notes[at].sort_order, notes[at].id}; });
  std::vector<Note> sorted;
  sorted.reserve(notes.size());
  for (std::size_t at : positions) sorted.push_back(std::move(notes[at]));
  notes = std::move(sorted);
}

// One stored note opened: its metadata and its text.
struct OpenedNote {
  vault::NoteMeta meta;
  std::string text;
};

template <class KeepText>
Result<OpenedNote> open_note_row(vault::Vault& vault, db::ItemRow& row, KeepText keep_text) {
  auto meta = vault::open_note_meta(
      vault, db::ItemMetaRow{row.id, row.kind, row.enc, std::move(row.meta_nonce), std::move(row.meta)});
  if (!meta) return meta.failure();
  auto text = open_note_text(vault, row, keep_text);
  if (!text) return text.failure();
  return OpenedNote{std::move(*meta), std::move(*text)};
}

// Every stored note row in the store's order with its view state's row (none for a note without
// one), each handed to `each` as it is read; the first failure fails the walk.
template <class Each>
Result<void> visit_rows(vault::Vault& vault, Each each) {
  // One read transaction for the listing and every note's view state: without it SQLite takes
  // and drops its file lock, and rereads the file's header, once for each note.
  return db::with_transaction(vault.connection(), [&](db::Transaction&) -> Result<void> {
    // The view states in one pass, rather than a lookup for each note.
    auto view_rows = vault.connection().list_view_state_rows();
    if (!view_rows) return view_rows.failure();
    std::ranges::sort(*view_rows, {}, &db::ViewStateRow::note);
    return vault.connection().visit_item_rows_with_bodies(ItemKind::Note, [&](db::ItemRow&& row) -> Result<void> {
      const auto found = std::ranges::lower_bound(*view_rows, row.id, {}, &db::ViewStateRow::note);
      const bool has_view = found != view_rows->end() && found->note == row.id;
      return each(std::move(row), has_view ? &*found : nullptr);
    });
  });
}

// One stored row opened as the note's record; it reads nothing from the store.
template <class KeepText>
Result<Note> open_record(vault::Vault& vault, db::ItemRow& row, const db::ViewStateRow* view, KeepText keep_text) {
  auto opened = open_note_row(vault, row, keep_text);
  if (!opened) return opened.failure();
  auto view_state = view == nullptr ? Result<std::string>("{}") : open_view_state_json(vault, *view);
  if (!view_state) return view_state.failure();
  return note_record(row.id, std::move(opened->meta), std::move(opened->text), std::move(*view_state));
}

// Every note's record in the store's order, each handed to `each` as soon as it is built, so no
// more than one sealed row and one record are held at a time; the first failure fails the walk.
template <class KeepText, class Each>
Result<void> visit_records(vault::Vault& vault, KeepText keep_text, Each each) {
  return visit_rows(vault, [&](db::ItemRow&& row, const db::ViewStateRow* view) -> Result<void> {
    auto record = open_record(vault, row, view, keep_text);
    if (!record) return record.failure();
    each(std::move(*record));
    return {};
  });
}

// A stored row on its way to be opened, with its view state's row.
struct RowToOpen {
  db::ItemRow row;
  std::optional<db::ViewStateRow> view;
};

// Both lists as records: every note's record in note_list_order.
template <class KeepText>
Result<std::vector<Note>> list_records(vault::Vault& vault, KeepText keep_text) {
  std::vector<Note> records;
  auto walked = visit_records(vault, keep_text, [&](Note&& note) { records.push_back(std::move(note)); });
  if (!walked) return walked.failure();
  sort_in_note_list_order(records);
  return records;
}

}  // namespace

const json::Record& json_record(const Note*) {
  static const json::Record record(
      "struct Note", json::required("id", &Note::id), json::optional("parent_id", &Note::parent_id),
      json::required("title", &Note::title), json::required("content", &Note::content),
      json::required("sort_order", &Note::sort_order), json::required("created_at", &Note::created_at),
      json::required("updated_at", &Note::updated_at), json::required("view_state", &Note::view_state),
      json::required("history_id", &Note::history_id),
      json::required("auto_checkpoint_enabled", &Note::auto_checkpoint_enabled),
      json::optional("leaf_color", &Note::leaf_color), json::optional("note_color", &Note::note_color),
      json::optional("note_color_treatment", &Note::note_color_treatment), json::optional("tags", &Note::tags));
  return record;
}

Result<Note> build_note_record(vault::Vault& vault, const ItemId& id, vault::NoteMeta meta, std::string text) {
  auto view_state = load_view_state_json(vault, id);
  if (!view_state) return view_state.failure();
  return note_record(id, std::move(meta), std::move(text), std::move(*view_state));
}

Note note_record(const ItemId& id, vault::NoteMeta meta, std::string text, std::string view_state) {
  std::string id_text = item_id_hex(id);
  Note note;
  note.history_id = id_text;
  note.id = std::move(id_text);
  note.parent_id = std::move(meta.parent);
  note.title = std::move(meta.title);
  note.content = std::move(text);
  note.sort_order = meta.sort;
  note.created_at = std::move(meta.created);
  note.updated_at = std::move(meta.updated);
  note.view_state = std::move(view_state);
  note.auto_checkpoint_enabled = meta.auto_checkpoint;
  note.leaf_color = std::move(meta.leaf_color);
  note.note_color = std::move(meta.note_color);
  note.note_color_treatment = std::move(meta.note_color_treatment);
  note.tags = std::move(meta.tags);
  return note;
}

Result<std::optional<Note>> load_note_record(vault::Vault& vault, const ItemId& id) {
  auto meta = vault::load_note_meta(vault, id);
  if (!meta) return meta.failure();
  if (!*meta) return std::optional<Note>{};
  auto body = vault::load_note_body(vault, id);
  if (!body) return body.failure();
  auto record = build_note_record(vault, id, std::move(**meta), body->value_or(std::string()));
  if (!record) return record.failure();
  return std::optional<Note>{std::move(*record)};
}

Result<std::vector<Note>> list_all_notes(vault::Vault& vault) {
  return list_records(vault, [](std::string_view) { return true; });
}

Result<json::Encoded> encode_all_notes(vault::Vault& vault) {
  // Each record is written as it is opened and then let go; only its order key stays. Reading
  // the rows, opening them and writing the records each take a thread of their own, one row
  // after another, so that the three overlap.
  json::ArrayParts parts;
  std::vector<std::pair<std::int64_t, std::string>> keys;
  Handoff<Note> writer([&](Note&& note) {
    parts.add(note);
    keys.emplace_back(note.sort_order, std::move(note.id));
  });
  const auto keep_every_text = [](std::string_view) { return true; };
  std::optional<Failure> unopened;  // the first row that failed to open; the opener's own until it finishes
  Handoff<RowToOpen> opener([&](RowToOpen&& next) {
    if (unopened) return;
    auto record = open_record(vault, next.row, next.view ? &*next.view : nullptr, keep_every_text);
    if (!record) return void(unopened = record.failure());
    writer.push(std::move(*record));
  });
  auto walked = visit_rows(vault, [&](db::ItemRow&& row, const db::ViewStateRow* view) -> Result<void> {
    opener.push(RowToOpen{std::move(row), view ? std::optional(*view) : std::nullopt});
    return {};
  });
  opener.finish();
  writer.finish();
  // The first failure in the store's order: the rows after one that failed to read never went.
  if (unopened) return std::move(*unopened);
  if (!walked) return walked.failure();
  const auto order = note_list_positions(
      keys.size(), [&](std::size_t at) { return NoteListOrderKey{keys[at].first, keys[at].second}; });
  return parts.join(order);
}

Result<std::vector<Note>> list_notes_for_ref_lookup(vault::Vault& vault) {
  return list_records(vault, holds_reference_entry);
}

Result<vault::ItemList<vault::NoteMeta>> load_notes_sorted(vault::Vault& vault) {
  auto notes = vault::list_notes(vault, ItemKind::Note);
  if (!notes) return notes.failure();
  stable_sort_by(
      *notes, [](const auto& row) { return NoteOrderKey{row.second.sort, row.first.view()}; }, note_order);
  return notes;
}

Result<std::string> note_breadcrumb(const vault::ItemList<vault::NoteMeta>& notes,
                                    std::optional<std::string_view> parent) {
  std::map<std::string, vault::NoteMeta> index;
  vault::index_notes_by_id(notes, index);
  return note_breadcrumb(index, parent);
}

Result<std::string> note_breadcrumb(const std::map<std::string, vault::NoteMeta>& index,
                                    std::optional<std::string_view> parent) {
  return join_ancestors(parent, [&](const std::string& id) -> Result<std::optional<Ancestor>> {
    auto found = index.find(id);
    if (found == index.end()) return std::optional<Ancestor>{};
    return std::optional<Ancestor>{Ancestor{found->second.title, found->second.parent}};
  });
}

Result<std::string> note_breadcrumb(vault::Vault& vault, std::optional<std::string_view> parent) {
  return join_ancestors(parent, [&](const std::string& id) -> Result<std::optional<Ancestor>> {
    // A list of notes is keyed by the lower-case hex of note rows: any other text or kind names none.
    auto parsed = parse_item_id(id);
    if (!parsed || item_id_hex(*parsed) != id) return std::optional<Ancestor>{};
    auto row = vault.connection().get_item_meta_row(*parsed);
    if (!row) return row.failure();
    if (!*row || (*row)->kind != ItemKind::Note) return std::optional<Ancestor>{};
    auto meta = vault::open_note_meta(vault, **row);
    if (!meta) return meta.failure();
    return std::optional<Ancestor>{Ancestor{std::move(meta->title), std::move(meta->parent)}};
  });
}

}  // namespace tsl::notes
