// The tables beside `items`: paired devices, merge bases, tombstones, view state, the sync
// identity and the passphrase check. None of their rows is ever offered to another device.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <span>

#include "db/connection.h"
#include "db/store.h"

namespace tsl::db {

namespace {

// The single-row reads here select enc, nonce, payload in this order from column 0, which is where
// get_sealed starts reading.
constexpr std::string_view kGetPeer = "SELECT enc, nonce, payload FROM sync_peers WHERE id = ?1";
// The id comes first and the sealed columns start at 1, as list_keyed_sealed expects. SQLite
// compares BLOBs byte by byte, so ORDER BY id gives the ascending byte order.
constexpr std::string_view kListPeers = "SELECT id, enc, nonce, payload FROM sync_peers ORDER BY id";
constexpr std::string_view kPutPeer =
    "INSERT OR REPLACE INTO sync_peers (id, enc, nonce, payload) VALUES (?1, ?2, ?3, ?4)";
constexpr std::string_view kDeletePeer = "DELETE FROM sync_peers WHERE id = ?1";
// ?1 is the note and ?2 the peer, so callers must list their keys in that order; both are BLOBs,
// and a swap would match nothing instead of failing.
constexpr std::string_view kGetBase =
    "SELECT enc, nonce, payload FROM sync_bases WHERE note = ?1 AND peer = ?2";
constexpr std::string_view kPutBase =
    "INSERT OR REPLACE INTO sync_bases (note, peer, enc, nonce, payload)\n"
    "                 VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr std::string_view kDeleteBase = "DELETE FROM sync_bases WHERE note = ?1 AND peer = ?2";
constexpr std::string_view kDeleteBasesOfPeer = "DELETE FROM sync_bases WHERE peer = ?1";
constexpr std::string_view kBaseNotesOfPeer =
    "SELECT note FROM sync_bases WHERE peer = ?1 ORDER BY note";
constexpr std::string_view kGetViewState =
    "SELECT enc, nonce, payload FROM note_view_state WHERE note = ?1";
constexpr std::string_view kListViewStates = "SELECT note, enc, nonce, payload FROM note_view_state";
constexpr std::string_view kPutViewState =
    "INSERT OR REPLACE INTO note_view_state (note, enc, nonce, payload) VALUES (?1, ?2, ?3, ?4)";
constexpr std::string_view kDeleteViewState = "DELETE FROM note_view_state WHERE note = ?1";
constexpr std::string_view kPutTombstone =
    "INSERT OR REPLACE INTO sync_tombstones (item, kind, seq) VALUES (?1, ?2, ?3)";
// The bound is exclusive while kPruneTombstones includes its own: for 5, this one gives 6 and up
// and pruning removes 5 and below, so the two never touch the same row.
constexpr std::string_view kTombstonesSince =
    "SELECT item, kind, seq FROM sync_tombstones WHERE seq > ?1 ORDER BY seq";
// On an empty table MAX still gives one row, holding NULL.
constexpr std::string_view kMaxTombstoneSeq = "SELECT MAX(seq) FROM sync_tombstones";
constexpr std::string_view kDeleteTombstone = "DELETE FROM sync_tombstones WHERE item = ?1";
constexpr std::string_view kPruneTombstones = "DELETE FROM sync_tombstones WHERE seq <= ?1";
// The slot is a literal in both the read and the write, so the statement needs no key and a put
// lands on the row that the read looks for.
constexpr std::string_view kGetIdentity =
    "SELECT enc, nonce, payload FROM sync_identity WHERE slot = 1";
constexpr std::string_view kPutIdentity =
    "INSERT OR REPLACE INTO sync_identity (slot, enc, nonce, payload) VALUES (1, ?1, ?2, ?3)";
constexpr std::string_view kGetKeyCheck =
    "SELECT enc, nonce, payload FROM vault_key_check WHERE slot = 1";
constexpr std::string_view kPutKeyCheck =
    "INSERT OR REPLACE INTO vault_key_check (slot, enc, nonce, payload) VALUES (1, ?1, ?2, ?3)";
// Names no slot, so it empties the table whatever it holds.
constexpr std::string_view kDeleteKeyCheck = "DELETE FROM vault_key_check";
// The order matters on the bare connection, where a failure leaves the tables after it intact.
constexpr std::array<std::string_view, 4> kClearSyncTables = {
    "DELETE FROM sync_bases",
    "DELETE FROM sync_tombstones",
    "DELETE FROM sync_peers",
    "DELETE FROM sync_identity",
};

// SQLite integers are signed: larger sequence numbers are taken as the largest one.
std::int64_t seq_value(std::uint64_t seq) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The limit is applied while the value is still unsigned. Cast first, 2^63 would become a
  // negative number and sort below every real sequence number; this way it becomes 2^63 - 1.
  return static_cast<std::int64_t>(std::min(seq, kMax));
}

// Takes the expected length from the id type, so one function serves items and peers. The check
// has to precede the copy, which writes as many bytes as are stored.
template <class Id>
Result<Id> stored_id(const Bytes& stored) {
  Id id;
  if (stored.size() != id.bytes.size()) {
    return fail("stored id has {} bytes, expected {}", stored.size(), id.bytes.size());
  }
  std::copy(stored.begin(), stored.end(), id.bytes.begin());
  return id;
}

// enc, nonce, payload from `first` on.
Result<SealedRow> read_sealed(Statement& stmt, int first) {
  // `first` counts from 0, as columns do: 0 for a lone sealed row, 1 when an id precedes it. A
  // NULL nonce is accepted and kept as none, while a NULL enc or payload is a failure.
  auto enc = stmt.column_int(first);
  if (!enc) return enc.failure();
  auto nonce = stmt.column_optional_blob(first + 1);
  if (!nonce) return nonce.failure();
  auto payload = stmt.column_blob(first + 2);
  if (!payload) return payload.failure();
  auto state = enc_state_from_int(*enc);
  if (!state) return state.failure();
  return SealedRow{*state, std::move(*nonce), std::move(*payload)};
}

// The counterpart of read_sealed, but `first` counts from 1, as parameters do. With first = 2 it
// fills ?2, ?3 and ?4, leaving ?1 to the caller for the id.
Result<void> bind_sealed(Statement& stmt, int first, const SealedRow& row) {
  if (auto r = stmt.bind_int(first, static_cast<std::int64_t>(row.enc)); !r) return r;
  if (auto r = stmt.bind_optional_blob(first + 1, row.nonce); !r) return r;
  return stmt.bind_blob(first + 2, row.payload);
}

using Keys = std::initializer_list<std::span<const std::uint8_t>>;

// The position in the list is the parameter number: {note, peer} binds ?1 and ?2. An empty list
// binds nothing, which suits the one-row tables. The spans only view the callers' ids, so those
// must live until the call returns.
Result<void> bind_keys(Statement& stmt, Keys keys) {
  int index = 1;
  for (auto key : keys) {
    if (auto r = stmt.bind_blob(index++, key); !r) return r;
  }
  return {};
}

// A single-row read of enc, nonce, payload by its keys, through the statement cache.
Result<std::optional<SealedRow>> get_sealed(Connection& connection, std::string_view sql,
                                            Keys keys) {
  auto stmt = connection.cached(sql);
  if (!stmt) return stmt.failure();
  if (auto r = bind_keys(*stmt, keys); !r) return r.failure();
  auto found = stmt->step();
  if (!found) return found.failure();
  // No row is a success with an empty optional; the wrappers below pass that on as their own empty
  // result.
  if (!*found) return std::optional<SealedRow>();
  auto row = read_sealed(*stmt, 0);
  if (!row) return row.failure();
  return std::optional(std::move(*row));
}

// A DELETE by its keys, prepared or cached as the caller chose; answers how many rows it removed.
Result<std::uint64_t> delete_by(Connection& connection, Result<Statement> stmt, Keys keys) {
  // Accepting the whole Result lets a failed preparation come out here, so the callers can pass
  // prepare or cached_write straight in without a check.
  if (!stmt) return stmt.failure();
  if (auto r = bind_keys(*stmt, keys); !r) return r.failure();
  if (auto r = stmt->run(); !r) return r.failure();
  // The count is that of the connection's latest write, so it is read directly after the run.
  return static_cast<std::uint64_t>(connection.changes());
}

// Turns a count into an answer: 0 rows is false, 1 or more is true, and a failure stays a failure
// instead of becoming false.
Result<bool> deleted_any(Result<std::uint64_t> count) {
  if (!count) return count.failure();
  return *count > 0;
}

}  // namespace

// The table is asked only for the sealed columns; the id in the result is the caller's, which the
// WHERE clause has already matched.
Result<std::optional<PeerRow>> Store::get_sync_peer_row(const PeerId& id) {
  auto row = get_sealed(connection(), kGetPeer, {id.view()});
  if (!row) return row.failure();
  if (!*row) return std::optional<PeerRow>();
  return std::optional(PeerRow{id, std::move(**row)});
}

namespace {

// Every row of a table keyed by one id, each with its sealed columns after the id.
template <class Row, class Id>
Result<std::vector<Row>> list_keyed_sealed(Connection& connection, std::string_view sql) {
  // The row order is whatever the SQL text asks for; nothing is sorted here.
  auto stmt = connection.cached(sql);
  if (!stmt) return stmt.failure();
  std::vector<Row> rows;
  while (true) {
    auto more = stmt->step();
    if (!more) return more.failure();
    // The only successful way out, so an empty table gives an empty vector and a failure on a
    // later row discards the rows before it.
    if (!*more) return rows;
    auto stored = stmt->column_blob(0);
    if (!stored) return stored.failure();
    auto id = stored_id<Id>(*stored);
    if (!id) return id.failure();
    // Column 0 was the id, so the sealed columns start at 1.
    auto sealed = read_sealed(*stmt, 1);
    if (!sealed) return sealed.failure();
    // Row is built by position, so a type used with this template needs its id first and its
    // sealed part second.
    rows.push_back(Row{*id, std::move(*sealed)});
  }
}

}  // namespace

Result<std::vector<PeerRow>> Store::list_sync_peers() {
  return list_keyed_sealed<PeerRow, PeerId>(connection(), kListPeers);
}

// The id takes ?1 and the sealed part ?2 to ?4, matching kPutPeer. A put for a stored id replaces
// that row whole, so nothing of the old payload remains.
Result<void> Store::put_sync_peer_row(const PeerRow& row) {
  auto stmt = connection().prepare(kPutPeer);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_blob(1, row.id.view()); !r) return r;
  if (auto r = bind_sealed(*stmt, 2, row.sealed); !r) return r;
  return stmt->run();
}

Result<bool> Store::delete_sync_peer_row(const PeerId& id) {
  return deleted_any(delete_by(connection(), connection().prepare(kDeletePeer), {id.view()}));
}

// The keys follow the order in kGetBase, note then peer. Both ids in the result are copied from
// the arguments.
Result<std::optional<BaseRow>> Store::get_sync_base_row(const ItemId& note, const PeerId& peer) {
  auto row = get_sealed(connection(), kGetBase, {note.view(), peer.view()});
  if (!row) return row.failure();
  if (!*row) return std::optional<BaseRow>();
  return std::optional(BaseRow{note, peer, std::move(**row)});
}

Result<void> Store::put_sync_base_row(const BaseRow& row) {
  auto stmt = connection().cached_write(kPutBase);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_blob(1, row.note.view()); !r) return r;
  if (auto r = stmt->bind_blob(2, row.peer.view()); !r) return r;
  // Two keys come first here, so the sealed part starts at ?3 and ends at ?5.
  if (auto r = bind_sealed(*stmt, 3, row.sealed); !r) return r;
  return stmt->run();
}

Result<bool> Store::delete_sync_base_row(const ItemId& note, const PeerId& peer) {
  return deleted_any(delete_by(connection(), connection().cached_write(kDeleteBase), {note.view(), peer.view()}));
}

// Gives the number of bases removed, and 0 for a peer that had none. The peer's own row in
// sync_peers is left alone.
Result<std::uint64_t> Store::delete_sync_bases_of_peer(const PeerId& peer) {
  return delete_by(connection(), connection().prepare(kDeleteBasesOfPeer), {peer.view()});
}

// Reads ids only, so no payload is loaded. A peer without bases gives an empty vector, and one id
// of the wrong length fails the whole listing.
Result<std::vector<ItemId>> Store::sync_base_notes_of_peer(const PeerId& peer) {
  auto stmt = connection().cached(kBaseNotesOfPeer);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_blob(1, peer.view()); !r) return r.failure();
  std::vector<ItemId> notes;
  while (true) {
    auto more = stmt->step();
    if (!more) return more.failure();
    if (!*more) return notes;
    auto stored = stmt->column_blob(0);
    if (!stored) return stored.failure();
    auto note = stored_id<ItemId>(*stored);
    if (!note) return note.failure();
    notes.push_back(*note);
  }
}

Result<std::optional<ViewStateRow>> Store::get_view_state_row(const ItemId& note) {
  auto row = get_sealed(connection(), kGetViewState, {note.view()});
  if (!row) return row.failure();
  if (!*row) return std::optional<ViewStateRow>();
  return std::optional(ViewStateRow{note, std::move(**row)});
}

// kListViewStates has no ORDER BY, so a caller that needs an order must sort.
Result<std::vector<ViewStateRow>> Store::list_view_state_rows() {
  return list_keyed_sealed<ViewStateRow, ItemId>(connection(), kListViewStates);
}

Result<void> Store::put_view_state_row(const ViewStateRow& row) {
  auto stmt = connection().prepare(kPutViewState);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_blob(1, row.note.view()); !r) return r;
  if (auto r = bind_sealed(*stmt, 2, row.sealed); !r) return r;
  return stmt->run();
}

Result<bool> Store::delete_view_state_row(const ItemId& note) {
  return deleted_any(delete_by(connection(), connection().prepare(kDeleteViewState), {note.view()}));
}

// The kind is stored as its integer, which tombstones_since turns back and checks.
Result<void> Store::put_tombstone(const Tombstone& tombstone) {
  auto stmt = connection().prepare(kPutTombstone);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_blob(1, tombstone.item.view()); !r) return r;
  if (auto r = stmt->bind_int(2, static_cast<std::int64_t>(tombstone.kind)); !r) return r;
  if (auto r = stmt->bind_int(3, seq_value(tombstone.seq)); !r) return r;
  return stmt->run();
}

// A `seq` of 2^63 - 1 or more is bound as 2^63 - 1, and since no SQLite integer is larger, the
// result is then empty.
Result<std::vector<Tombstone>> Store::tombstones_since(std::uint64_t seq) {
  auto stmt = connection().cached(kTombstonesSince);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_int(1, seq_value(seq)); !r) return r.failure();
  std::vector<Tombstone> tombstones;
  while (true) {
    auto more = stmt->step();
    if (!more) return more.failure();
    if (!*more) return tombstones;
    auto stored = stmt->column_blob(0);
    if (!stored) return stored.failure();
    auto kind = stmt->column_int(1);
    if (!kind) return kind.failure();
    auto stored_seq = stmt->column_int(2);
    if (!stored_seq) return stored_seq.failure();
    auto item = stored_id<ItemId>(*stored);
    if (!item) return item.failure();
    auto item_kind = item_kind_from_int(*kind);
    // One unknown kind fails the whole call, so the caller is never given a list with a deletion
    // silently left out.
    if (!item_kind) return fail("unrecognized item kind: {}", *kind);
    // A sequence number that was cut to 2^63 - 1 when stored comes back as that value, not as the
    // one first given.
    tombstones.push_back(Tombstone{*item, *item_kind, static_cast<std::uint64_t>(*stored_seq)});
  }
}

// The result of the step is checked only for failure, because MAX gives a row in any case.
Result<std::optional<std::uint64_t>> Store::max_tombstone_seq() {
  auto stmt = connection().prepare(kMaxTombstoneSeq);
  if (!stmt) return stmt.failure();
  auto stepped = stmt->step();
  if (!stepped) return stepped.failure();
  auto largest = stmt->column_optional_int(0);
  if (!largest) return largest.failure();
  // NULL means there are no tombstones. It is kept apart from a largest sequence number of 0,
  // which is returned as a value.
  if (!*largest) return std::optional<std::uint64_t>();
  return std::optional(static_cast<std::uint64_t>(**largest));
}

Result<bool> Store::delete_tombstone(const ItemId& item) {
  return deleted_any(delete_by(connection(), connection().cached_write(kDeleteTombstone), {item.view()}));
}

// Binds an integer, so it cannot go through delete_by, whose keys are BLOBs. A `seq` of 2^63 - 1
// or more removes every tombstone.
Result<std::uint64_t> Store::prune_tombstones(std::uint64_t seq) {
  auto stmt = connection().prepare(kPruneTombstones);
  if (!stmt) return stmt.failure();
  if (auto r = stmt->bind_int(1, seq_value(seq)); !r) return r.failure();
  if (auto r = stmt->run(); !r) return r.failure();
  return static_cast<std::uint64_t>(connection().changes());
}

// The slot is written into the SQL, so no keys are passed. Before the first put the result is
// empty, not a failure.
Result<std::optional<SealedRow>> Store::get_sync_identity_row() {
  return get_sealed(connection(), kGetIdentity, {});
}

Result<void> Store::put_sync_identity_row(const SealedRow& row) {
  auto stmt = connection().prepare(kPutIdentity);
  if (!stmt) return stmt.failure();
  // The slot is a literal and takes no parameter, so the sealed part begins at ?1.
  if (auto r = bind_sealed(*stmt, 1, row); !r) return r;
  return stmt->run();
}

Result<void> Store::clear_sync_tables() {
  for (std::string_view sql : kClearSyncTables) {
    auto stmt = connection().prepare(sql);
    if (!stmt) return stmt.failure();
    // Stops at the first failure. On the bare connection, one at sync_peers leaves the bases and
    // tombstones already gone, and the peers and the identity still there.
    if (auto r = stmt->run(); !r) return r;
  }
  return {};
}

Result<std::optional<SealedRow>> Store::get_key_check_row() {
  return get_sealed(connection(), kGetKeyCheck, {});
}

// Binds ?1 to ?3 as the identity row does, but writes to vault_key_check, which clear_sync_tables
// does not touch.
Result<void> Store::put_key_check_row(const SealedRow& row) {
  auto stmt = connection().prepare(kPutKeyCheck);
  if (!stmt) return stmt.failure();
  if (auto r = bind_sealed(*stmt, 1, row); !r) return r;
  return stmt->run();
}

// Succeeds when there is no row to delete, and does not tell the caller whether there was one.
Result<void> Store::delete_key_check_row() {
  auto stmt = connection().prepare(kDeleteKeyCheck);
  if (!stmt) return stmt.failure();
  return stmt->run();
}

}  // namespace tsl::db
