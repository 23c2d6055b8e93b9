#include "db/connection.h"

#include <sqlite3.h>

#include <string>

#include "db/statement_cache.h"

namespace tsl::db {

namespace {

// Read-write, create, URI file names, no per-connection mutex: 0x8046.
constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// The same without write or create: 0x8041.
constexpr int kReadOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

bool only_blanks(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  }
  return true;
}

// A savepoint inside a gathered transaction (each change of a received page is one) journals
// the pages it touches; past SQLite's default of 64 KiB that journal is a temporary file, written
// page by page, and those writes cost the page's intake more than its own rows did. Held in
// memory up to 16 MiB, beyond which SQLite spills to the file as before. A process-wide setting,
// which SQLite takes only before its first use: later it answers SQLITE_MISUSE and nothing changes.
void keep_statement_journals_in_memory() {
  static const int configured = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 16 << 20);
  (void)configured;
}

}  // namespace

struct Connection::State {
  sqlite3* db = nullptr;
  StatementCache reads;
  StatementCache writes;
  std::optional<std::set<ItemId>> written_items;  // none until someone asks for them

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    reads.clear();
    writes.clear();
    sqlite3_close_v2(db);
  }

  Result<sqlite3_stmt*> prepare(std::string_view sql, unsigned flags) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &stmt, &tail) !=
        SQLITE_OK) {
      return fail(sqlite3_errmsg(db));
    }
    if (stmt == nullptr) return fail("no SQL statement in: {}", sql);
    // A prepared statement holds one statement only; anything after it would never run.
    std::string rest(tail, sql.data() + sql.size());
    if (!only_blanks(rest.c_str())) {
      sqlite3_finalize(stmt);
      return fail("Multiple statements provided");
    }
    return stmt;
  }

  Result<Statement> from_cache(StatementCache& cache, std::string_view sql) {
    if (sqlite3_stmt* held = cache.take(sql)) return Statement(db, held, &cache, std::string(sql));
    auto stmt = prepare(sql, SQLITE_PREPARE_PERSISTENT);
    if (!stmt) return stmt.failure();
    return Statement(db, *stmt, &cache, std::string(sql));
  }
};

Connection::Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}
Connection::Connection(Connection&& other) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept = default;
Connection::~Connection() = default;

Result<void> Connection::exec(std::string_view sql) {
  std::string text(sql);
  if (sqlite3_exec(state_->db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(state_->db));
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  auto stmt = state_->prepare(sql, 0);
  if (!stmt) return stmt.failure();
  return Statement(state_->db, *stmt, nullptr, {});
}

Result<Statement> Connection::cached(std::string_view sql) { return state_->from_cache(state_->reads, sql); }

Result<Statement> Connection::cached_write(std::string_view sql) { return state_->from_cache(state_->writes, sql); }

bool Connection::in_autocommit() const { return sqlite3_get_autocommit(state_->db) != 0; }

std::int64_t Connection::changes() const { return sqlite3_changes64(state_->db); }

sqlite3* Connection::handle() const { return state_->db; }

std::set<ItemId> Connection::take_written_items() {
  std::set<ItemId> written = std::move(state_->written_items).value_or(std::set<ItemId>{});
  state_->written_items.emplace();
  return written;
}

void Connection::note_item_written(const ItemId& id) {
  if (state_->written_items) state_->written_items->insert(id);
}

Result<std::int64_t> Connection::data_version() {
  auto stmt = cached("PRAGMA data_version");
  if (!stmt) return stmt.failure();
  auto row = stmt->step();
  if (!row) return row.failure();
  if (!*row) return fail("PRAGMA data_version answered no row");
  return stmt->column_int(0);
}

Result<Connection> open_connection(const std::filesystem::path& path,
                                   std::chrono::milliseconds busy_timeout, OpenMode mode) {
  keep_statement_journals_in_memory();
  auto state = std::make_unique<Connection::State>();
  const std::string name = path.string();
  const bool read_only = mode == OpenMode::kReadOnly;
  int rc = sqlite3_open_v2(name.c_str(), &state->db, read_only ? kReadOnlyFlags : kOpenFlags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite allocates a handle even when the open fails; its message names no path. The vault's
    // own open adds the path; a second reader answers SQLite's text as it is.
    std::string message = state->db != nullptr ? sqlite3_errmsg(state->db) : sqlite3_errstr(rc);
    if ((rc & 0xff) == SQLITE_CANTOPEN && !read_only) return fail("{}: {}", message, name);
    return fail(std::move(message));
  }
  if (sqlite3_busy_timeout(state->db, static_cast<int>(busy_timeout.count())) != SQLITE_OK) {
    return fail(sqlite3_errmsg(state->db));
  }
  return Connection(std::move(state));
}

}  // namespace tsl::db
