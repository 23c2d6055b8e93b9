#pragma once
// Inside the module only: one of the connection's caches of prepared statements, keyed by SQL text.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3_stmt;

namespace tsl::db {

class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 16;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache();

  // Hands out the statement held for `sql`, or nullptr when there is none. While it is out, the
  // cache does not hold it, so a second user of the same text prepares a statement of its own.
  sqlite3_stmt* take(std::string_view sql);
  // Takes a reset statement back as the most recently used; when full, the least recently used
  // one is finalized.
  void give_back(std::string sql, sqlite3_stmt* stmt);
  // Finalizes every statement held.
  void clear();

 private:
  std::list<std::pair<std::string, sqlite3_stmt*>> entries_;  // most recently used first
};

}  // namespace tsl::db
