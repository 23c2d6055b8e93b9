#pragma once
// The one SQLite connection of an open vault. It has no mutex of its own: whoever holds the vault
// uses it alone, and a transaction borrows it for its whole life.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "base/ids.h"
#include "base/result.h"
#include "db/statement.h"
#include "db/store.h"

struct sqlite3;

namespace tsl::db {

// How long a statement waits for another connection's lock before "database is locked".
inline constexpr std::chrono::milliseconds kBusyTimeout{5000};

enum class OpenMode {
  kReadWrite,  // the vault's own connection: a missing file is created
  kReadOnly,   // a second reader beside it (the daily backup): never writes or creates the file
};

class Connection final : public Store {
 public:
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  // Finalizes the cached statements, then closes the database.
  ~Connection();

  // Runs a batch of statements without parameters, each in turn; the first failure stops it.
  Result<void> exec(std::string_view sql);
  // A statement prepared for one use and finalized after it.
  Result<Statement> prepare(std::string_view sql);
  // A statement from the cache of 16 (least recently used evicted); it returns there reset.
  // For the row reads.
  Result<Statement> cached(std::string_view sql);
  // The same from a second cache of 16, for the writes (and the existence check and savepoint
  // beside them) that run once per item of a batch, such as a page of received notes: preparing
  // them anew for each item cost more than the writing. Apart from the reads' cache, so that
  // neither evicts the other.
  Result<Statement> cached_write(std::string_view sql);

  // False while a transaction is open.
  bool in_autocommit() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // The raw handle, for watching what SQLite runs (tracing, prepared statements).
  sqlite3* handle() const;

  // The ids of the item rows put, updated or deleted through this connection (committed or not)
  // since the last call, for an index of the items that must look at them again; the first call
  // answers none and starts the record.
  std::set<ItemId> take_written_items();
  // SQLite's count of commits by other connections to the file: a change means any row may have.
  Result<std::int64_t> data_version();

 private:
  struct State;
  friend Result<Connection> open_connection(const std::filesystem::path& path,
                                            std::chrono::milliseconds busy_timeout, OpenMode mode);
  explicit Connection(std::unique_ptr<State> state);
  Connection& store_connection() override { return *this; }
  // Store's item writes, in or out of a transaction, name their rows here.
  friend class Store;
  void note_item_written(const ItemId& id);

  std::unique_ptr<State> state_;
};

// Opens (read-write creating a missing file, or read-only) with URI names on, without SQLite's
// mutex, and sets the busy timeout. Nothing is written to the file: the schema is a separate step.
Result<Connection> open_connection(const std::filesystem::path& path,
                                   std::chrono::milliseconds busy_timeout = kBusyTimeout,
                                   OpenMode mode = OpenMode::kReadWrite);

}  // namespace tsl::db
