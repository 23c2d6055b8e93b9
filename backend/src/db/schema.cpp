/*
 * Tells what a database file holds and creates the vault's tables and indexes in it. The two jobs
 * are separate: inspect_file_contents only reads the catalogue, while create_schema opens the file
 * and runs the script without inspecting it first. A caller that may meet another application's
 * database therefore has to inspect before it creates, or the vault's tables would be added to
 * that database.
 */
#include "db/schema.h"

#include <utility>

namespace tsl::db {

namespace {

// Run at every opening: "IF NOT EXISTS" everywhere is the whole migration story, and the format
// version in `vault` is the file's only version mark. No PRAGMA: SQLite's defaults hold.
constexpr std::string_view kSchemaScript = R"sql(
CREATE TABLE IF NOT EXISTS vault (
  format_version INTEGER NOT NULL,
  vault_id BLOB NOT NULL,
  addressing_key BLOB NOT NULL,
  cipher INTEGER NOT NULL,
  kdf_salt BLOB,
  kdf_params TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS items (
  id BLOB PRIMARY KEY,
  kind INTEGER NOT NULL,
  enc INTEGER NOT NULL,
  meta_nonce BLOB,
  meta BLOB NOT NULL,
  body_nonce BLOB,
  body BLOB
);
CREATE INDEX IF NOT EXISTS items_kind ON items(kind);
CREATE TABLE IF NOT EXISTS sync_peers (
  id BLOB PRIMARY KEY,
  enc INTEGER NOT NULL,
  nonce BLOB,
  payload BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_bases (
  note BLOB NOT NULL,
  peer BLOB NOT NULL,
  enc INTEGER NOT NULL,
  nonce BLOB,
  payload BLOB NOT NULL,
  PRIMARY KEY (note, peer)
);
CREATE INDEX IF NOT EXISTS sync_bases_peer ON sync_bases(peer);
CREATE TABLE IF NOT EXISTS sync_tombstones (
  item BLOB PRIMARY KEY,
  kind INTEGER NOT NULL,
  seq INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sync_tombstones_seq ON sync_tombstones(seq);
CREATE TABLE IF NOT EXISTS note_view_state (
  note BLOB PRIMARY KEY,
  enc INTEGER NOT NULL,
  nonce BLOB,
  payload BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_identity (
  slot INTEGER PRIMARY KEY CHECK (slot = 1),
  enc INTEGER NOT NULL,
  nonce BLOB,
  payload BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS vault_key_check (
  slot INTEGER PRIMARY KEY CHECK (slot = 1),
  enc INTEGER NOT NULL,
  nonce BLOB,
  payload BLOB NOT NULL
);
)sql";

// Reads the first column of the first row. Whether step found a row is not checked, so the query
// must be one that always answers one, as a bare count(*) does.
Result<std::int64_t> count(Connection& connection, std::string_view sql) {
  auto stmt = connection.prepare(sql);
  if (!stmt) return stmt.failure();
  auto stepped = stmt->step();
  if (!stepped) return stepped.failure();
  return stmt->column_int(0);
}

}  // namespace

Result<FileContents> inspect_file_contents(Connection& connection) {
  // Opening a database does not yet read it, so this query is the first to touch the file's
  // content. The catalogue lists indexes, views and triggers as well as tables, so a file holding
  // just a view is not Empty.
  auto objects = count(connection, "SELECT count(*) FROM sqlite_master");
  if (!objects) return objects.failure();
  if (*objects == 0) return FileContents::Empty;
  auto vault = count(connection,
                     "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'vault'");
  if (!vault) return vault.failure();
  // Reached only with at least one object present: five objects and no table named exactly 'vault'
  // make the file Foreign. Only the name is compared, not the table's columns.
  return *vault > 0 ? FileContents::Vault : FileContents::Foreign;
}

// Can be run again after a failure: the statements that succeeded find their table or index in
// place and do nothing, and the rest get another try.
Result<void> run_schema_script(Connection& connection) { return connection.exec(kSchemaScript); }

Result<Connection> create_schema(const std::filesystem::path& path,
                                 std::chrono::milliseconds busy_timeout) {
  auto connection = open_connection(path, busy_timeout);
  if (!connection) return connection.failure();
  // On failure the connection goes out of scope, and closes, before the text is returned.
  if (auto created = run_schema_script(*connection); !created) return created.failure();
  // Connection can be moved but not copied, and the value inside the Result has to be moved out
  // explicitly.
  return std::move(*connection);
}

}  // namespace tsl::db
