/*
 * Takes the greater of the clock's time and the store's largest seq plus one, then writes the
 * tombstone under that number.
 */
#include "db/tombstones.h"

#include "base/clock.h"

namespace tsl::db {

std::uint64_t next_tombstone_seq(std::optional<std::uint64_t> largest, std::uint64_t now) {
  // Largest 100 with now 90 gives 101, with now 500 gives 500; no stored seq gives now.
  if (largest && *largest + 1 >= now) return *largest + 1;
  return now;
}

Result<std::uint64_t> next_tombstone_seq(Store& store) {
  const std::uint64_t now = now_unix_nanos();
  auto largest = store.max_tombstone_seq();
  if (!largest) return largest.failure();
  return next_tombstone_seq(*largest, now);
}

Result<std::uint64_t> record_tombstone(Store& store, const ItemId& item, ItemKind kind) {
  auto seq = next_tombstone_seq(store);
  if (!seq) return seq.failure();
  if (auto put = store.put_tombstone(Tombstone{item, kind, *seq}); !put) return put.failure();
  return *seq;
}

}  // namespace tsl::db
