#pragma once
// What one exchange with a paired device did, counted as it goes: the exchange owns the counts and
// each intake step adds to them.
#include <cstdint>

namespace tsl::sync {

struct ReconcileCounts {
  std::uint64_t received = 0;    // notes new here
  std::uint64_t merged = 0;      // notes, fields, tags and templates taken or combined
  std::uint64_t conflicted = 0;  // notes whose versions conflicted
  std::uint64_t deleted = 0;     // items deleted because the other device deleted them
  std::uint64_t sent = 0;        // notes and deletions sent to the other device

  bool operator==(const ReconcileCounts&) const = default;
  // Count by count, wrapping past 2^64: results of several runs with one device add up.
  ReconcileCounts& operator+=(const ReconcileCounts& other) {
    received += other.received;
    merged += other.merged;
    conflicted += other.conflicted;
    deleted += other.deleted;
    sent += other.sent;
    return *this;
  }
};

}  // namespace tsl::sync
