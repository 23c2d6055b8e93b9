// The `items` table: one row per note, snapshot, blob, tag and template.
#include <algorithm>
#include <functional>

#include "db/connection.h"
#include "db/store.h"

namespace tsl::db {

namespace {

// The column order is the index order read_listed_meta relies on: id 0, enc 1, meta_nonce 2, meta
// 3.
constexpr std::string_view kListMetas = "SELECT id, enc, meta_nonce, meta FROM items WHERE kind = ?1";
// Starts with the same four columns as kListMetas so that read_listed_meta serves both; the body
// columns follow as 4 and 5.
constexpr std::string_view kListWithBodies =
    "SELECT id, enc, meta_nonce, meta, body_nonce, body FROM items WHERE kind = ?1";
constexpr std::string_view kGetBody = "SELECT enc, body_nonce, body FROM items WHERE id = ?1";
constexpr std::string_view kGetMeta = "SELECT kind, enc, meta_nonce, meta FROM items WHERE id = ?1";
// ?1 to ?5 are bound by bind_meta, ?6 and ?7 by put_item_rows when the row has a body.
constexpr std::string_view kPut =
    "INSERT OR REPLACE INTO items\n"
    "               (id, kind, enc, meta_nonce, meta, body_nonce, body)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// Numbers its parameters like the first five of kPut, so bind_meta fits both. The body columns are
// not named here, which is what keeps the stored body.
constexpr std::string_view kUpdateMeta =
    "UPDATE items SET kind = ?2, enc = ?3, meta_nonce = ?4, meta = ?5 WHERE id = ?1";
constexpr std::string_view kDelete = "DELETE FROM items WHERE id = ?1";
// COUNT(*) without GROUP BY gives one row even when nothing matches; single_count depends on that.
constexpr std::string_view kExists = "SELECT COUNT(*) FROM items WHERE id = ?1";
constexpr std::string_view kCountOfKind = "SELECT COUNT(*) FROM items WHERE kind = ?1";

std::int64_t kind_value(ItemKind kind) { return static_cast<std::int64_t>(kind); }
std::int64_t enc_value(EncState enc) { return static_cast<std::int64_t>(enc); }

// The length is checked before the copy, which writes as many bytes as are stored: a 20-byte id
// would otherwise run past the end of the array.
Result<ItemId> listed_id(const Bytes& stored) {
  if (stored.size() != 16) return fail("item id is {} bytes, expected 16", stored.size());
  ItemId id;
  std::copy(stored.begin(), stored.end(), id.bytes.begin());
  return id;
}

// The columns id, enc, meta_nonce, meta of a listed row, as stored.
struct ListedMeta {
  Bytes id;
  std::int64_t enc = 0;
  std::optional<Bytes> meta_nonce;
  Bytes meta;
};

// Reads by position from the current row, so stmt must have just stepped onto one. Only meta_nonce
// may be NULL; a NULL in any of the other three columns is a failure.
Result<ListedMeta> read_listed_meta(Statement& stmt) {
  auto id = stmt.column_blob(0);
  if (!id) return id.failure();
  auto enc = stmt.column_int(1);
  if (!enc) return enc.failure();
  auto meta_nonce = stmt.column_optional_blob(2);
  if (!meta_nonce) return meta_nonce.failure();
  auto meta = stmt.column_blob(3);
  if (!meta) return meta.failure();
  return ListedMeta{std::move(*id), *enc, std::move(*meta_nonce), std::move(*meta)};
}

// The kind column is not read: the listing asked for this kind.
Result<ItemMetaRow> checked_meta(ListedMeta listed, ItemKind kind) {
  // The stored integer is checked before the id, so a row with both wrong reports its enc value.
  auto state = enc_state_from_int(listed.enc);
  if (!state) return state.failure();
  auto id = listed_id(listed.id);
  if (!id) return id.failure();
  return ItemMetaRow{*id, kind, *state, std::move(listed.meta_nonce), std::move(listed.meta)};
}

// Binds ?1 to ?5 for both the insert and the metadata update. A change of order here has to be
// made in kPut and kUpdateMeta alike.
Result<void> bind_meta(Statement& stmt, const ItemId& id, ItemKind kind, EncState enc,
                       const std::optional<Bytes>& meta_nonce, const Bytes& meta) {
  if (auto r = stmt.bind_blob(1, id.view()); !r) return r;
  if (auto r = stmt.bind_int(2, kind_value(kind)); !r) return r;
  if (auto r = stmt.bind_int(3, enc_value(enc)); !r) return r;
  if (auto r = stmt.bind_optional_blob(4, meta_nonce); !r) return r;
  return stmt.bind_blob(5, meta);
}

// Whether a row came is not looked at, because a bare COUNT(*) gives one. The statement must
// already have its parameters bound.
Result<std::int64_t> single_count(Statement& stmt) {
  auto stepped = stmt.step();
  if (!stepped) return stepped.failure();
  return stmt.column_int(0);
}

}  // namespace

// The lookup is by id alone, so the kind comes from the row and has to be checked, unlike in the
// listings. Columns are all read before any value is interpreted, so a wrong storage type is
// reported ahead of an unknown kind.
Result<std::optional<ItemMetaRow>> Store::get_item_meta_row(const ItemId& id) {
  auto stmt = connection().cached(kGetMeta);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_blob(1, id.view()); !r) return r.failure();
  auto found = stmt->step();
  if (!found) return found.failure();
  // A missing row is a success holding an empty optional, which callers can tell apart from a
  // failure.
  if (!*found) return std::optional<ItemMetaRow>();
  auto kind = stmt->column_int(0);
  if (!kind) return kind.failure();
  auto enc = stmt->column_int(1);
  if (!enc) return enc.failure();
  auto meta_nonce = stmt->column_optional_blob(2);
  if (!meta_nonce) return meta_nonce.failure();
  auto meta = stmt->column_blob(3);
  if (!meta) return meta.failure();
  auto item_kind = item_kind_from_int(*kind);
  if (!item_kind) return fail("unrecognized item kind: {}", *kind);
  auto state = enc_state_from_int(*enc);
  if (!state) return state.failure();
  return std::optional(ItemMetaRow{id, *item_kind, *state, std::move(*meta_nonce), std::move(*meta)});
}

// The statement stays in the middle of its result set while `visit` runs, and each row is moved
// out to the visitor before the next step. A kind with no rows succeeds without calling `visit`.
Result<void> Store::visit_item_meta_rows(ItemKind kind, const std::function<Result<void>(ItemMetaRow&&)>& visit) {
  auto stmt = connection().cached(kListMetas);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_int(1, kind_value(kind)); !r) return r.failure();
  while (true) {
    auto more = stmt->step();
    if (!more) return more.failure();
    if (!*more) return {};
    auto listed = read_listed_meta(*stmt);
    if (!listed) return listed.failure();
    auto row = checked_meta(std::move(*listed), kind);
    if (!row) return row.failure();
    // The visitor's failure is passed on unchanged, and no further row is read. Rows handed over
    // earlier are not taken back.
    if (auto visited = visit(std::move(*row)); !visited) return visited;
  }
}

Result<std::vector<ItemMetaRow>> Store::list_item_meta_rows(ItemKind kind) {
  std::vector<ItemMetaRow> rows;
  auto listed = visit_item_meta_rows(kind, [&](ItemMetaRow&& row) -> Result<void> {
    rows.push_back(std::move(row));
    return {};
  });
  // Rows gathered before the failure are dropped with the local vector, which is how a caller
  // never sees part of a listing.
  if (!listed) return listed.failure();
  return rows;
}

Result<std::vector<ItemRow>> Store::list_item_rows_with_bodies(ItemKind kind) {
  std::vector<ItemRow> rows;
  auto listed = visit_item_rows_with_bodies(kind, [&](ItemRow&& row) -> Result<void> {
    rows.push_back(std::move(row));
    return {};
  });
  if (!listed) return listed.failure();
  return rows;
}

// Follows visit_item_meta_rows, with the two body columns read after the shared four. One
// unreadable row ends the walk, even if only its body column has the wrong type.
Result<void> Store::visit_item_rows_with_bodies(ItemKind kind, const std::function<Result<void>(ItemRow&&)>& visit) {
  auto stmt = connection().cached(kListWithBodies);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_int(1, kind_value(kind)); !r) return r.failure();
  while (true) {
    auto more = stmt->step();
    if (!more) return more.failure();
    if (!*more) return {};
    auto listed = read_listed_meta(*stmt);
    if (!listed) return listed.failure();
    auto body_nonce = stmt->column_optional_blob(4);
    if (!body_nonce) return body_nonce.failure();
    auto body = stmt->column_optional_blob(5);
    if (!body) return body.failure();
    auto meta = checked_meta(std::move(*listed), kind);
    if (!meta) return meta.failure();
    // The row starts without a body; the next step fills it in only when the body column was not
    // NULL.
    ItemRow row{meta->id, kind, meta->enc, std::move(meta->meta_nonce), std::move(meta->meta), {}};
    // Without a body the stored body nonce means nothing and is dropped.
    if (*body) row.body = ItemBody{std::move(*body_nonce), std::move(**body)};
    if (auto visited = visit(std::move(row)); !visited) return visited;
  }
}

Result<std::optional<ItemBodyRow>> Store::get_item_body_row(const ItemId& id) {
  auto stmt = connection().cached(kGetBody);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_blob(1, id.view()); !r) return r.failure();
  auto found = stmt->step();
  if (!found) return found.failure();
  if (!*found) return std::optional<ItemBodyRow>();
  // A row stored without a body reads as no body at all; its `enc` is not examined.
  auto body = stmt->column_optional_blob(2);
  if (!body) return body.failure();
  // NULL alone means no body. An empty body was bound as a zero-length BLOB, so it goes on and is
  // returned as a present body of no bytes.
  if (!*body) return std::optional<ItemBodyRow>();
  auto enc = stmt->column_int(0);
  if (!enc) return enc.failure();
  auto body_nonce = stmt->column_optional_blob(1);
  if (!body_nonce) return body_nonce.failure();
  auto state = enc_state_from_int(*enc);
  if (!state) return state.failure();
  return std::optional(ItemBodyRow{*state, std::move(*body_nonce), std::move(**body)});
}

// Views the single row as a span of length one, without copying it.
Result<void> Store::put_item_row(const ItemRow& row) { return put_item_rows(std::span(&row, 1)); }

// The loop opens no transaction of its own: if the third of five rows fails, the function returns
// without undoing the first two. An empty span succeeds and writes nothing.
Result<void> Store::put_item_rows(std::span<const ItemRow> rows) {
  auto stmt = connection().cached_write(kPut);
  if (!stmt) return stmt.failure();
  for (const ItemRow& row : rows) {
    // Noted ahead of the binds and the run, so the id is noted even when the write then fails.
    connection().note_item_written(row.id);
    if (auto r = bind_meta(*stmt, row.id, row.kind, row.enc, row.meta_nonce, row.meta); !r) return r;
    if (row.body) {
      if (auto r = stmt->bind_optional_blob(6, row.body->body_nonce); !r) return r;
      if (auto r = stmt->bind_blob(7, row.body->body); !r) return r;
    }
    // Parameters left unbound are NULL: a row without a body stores neither body column.
    if (auto r = stmt->run(); !r) return r;
    // SQLite refuses new bindings on a statement that has run until it is reset. Clearing the
    // parameters matters as well: after a row with a body, a row without one would otherwise store
    // the earlier row's ?6 and ?7.
    stmt->reset();
  }
  return {};
}

Result<void> Store::update_item_meta_row(const ItemMetaRow& row) {
  auto stmt = connection().cached_write(kUpdateMeta);
  if (!stmt) return stmt.failure();
  connection().note_item_written(row.id);
  if (auto r = bind_meta(*stmt, row.id, row.kind, row.enc, row.meta_nonce, row.meta); !r) return r;
  if (auto r = stmt->run(); !r) return r;
  // SQLite counts a matched row as changed even when the new values equal the old, so zero means
  // that no row has the id. The count belongs to the latest write, so nothing may write between
  // the run and this line.
  if (connection().changes() == 0) return fail("no such item to update");
  return {};
}

// Deleting an absent id is not an error: it answers false, though the id has been noted as written
// all the same.
Result<bool> Store::delete_item_row(const ItemId& id) {
  auto stmt = connection().prepare(kDelete);
  if (!stmt) return stmt.failure();
  connection().note_item_written(id);
  if (auto r = stmt->bind_blob(1, id.view()); !r) return r.failure();
  if (auto r = stmt->run(); !r) return r.failure();
  return connection().changes() > 0;
}

Result<bool> Store::item_exists(const ItemId& id) {
  auto stmt = connection().cached_write(kExists);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_blob(1, id.view()); !r) return r.failure();
  auto count = single_count(*stmt);
  if (!count) return count.failure();
  return *count > 0;
}

// A kind without items gives 0, not a failure.
Result<std::int64_t> Store::count_items_of_kind(ItemKind kind) {
  auto stmt = connection().prepare(kCountOfKind);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_int(1, kind_value(kind)); !r) return r.failure();
  return single_count(*stmt);
}

}  // namespace tsl::db
