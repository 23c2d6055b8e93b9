#pragma once
// Numbering and writing the tombstone of a deleted item.
#include <cstdint>
#include <optional>

#include "base/ids.h"
#include "base/result.h"
#include "db/store.h"

namespace tsl::db {

// The number the next tombstone gets: the clock's nanoseconds `now`, or the largest stored seq + 1
// when that is not below it, so that a new tombstone sorts after every stored one even while the
// clock lags behind.
std::uint64_t next_tombstone_seq(std::optional<std::uint64_t> largest, std::uint64_t now);

// The rule above on the wall clock and the largest seq of `store`. Call it inside the transaction
// that writes the tombstones, so that the largest seq cannot change in between.
Result<std::uint64_t> next_tombstone_seq(Store& store);

// Numbers a tombstone for the item and writes it (replacing one the item already has); answers the
// number. Begins and ends no transaction: the caller's transaction makes the read and write one.
Result<std::uint64_t> record_tombstone(Store& store, const ItemId& item, ItemKind kind);

}  // namespace tsl::db
