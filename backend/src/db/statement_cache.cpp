/*
 * Moves prepared statements in and out of a list kept in order of use: take removes the entry it
 * returns, so the caller owns it until give_back puts it at the front.
 */
#include "db/statement_cache.h"

#include <sqlite3.h>

namespace tsl::db {

StatementCache::~StatementCache() { clear(); }

sqlite3_stmt* StatementCache::take(std::string_view sql) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == sql) {
      sqlite3_stmt* stmt = it->second;
      entries_.erase(it);
      return stmt;
    }
  }
  return nullptr;
}

void StatementCache::give_back(std::string sql, sqlite3_stmt* stmt) {
  // Two users of one text: the one returned last is kept.
  sqlite3_finalize(take(sql));
  // A duplicate was taken out above, so replacing one in a full cache evicts nothing.
  if (entries_.size() == kCapacity) {
    sqlite3_finalize(entries_.back().second);
    entries_.pop_back();
  }
  entries_.emplace_front(std::move(sql), stmt);
}

void StatementCache::clear() {
  for (auto& entry : entries_) sqlite3_finalize(entry.second);
  entries_.clear();
}

}  // namespace tsl::db
