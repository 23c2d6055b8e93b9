#include "json/member_order.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tsl::json::detail {

bool names_ascending(std::span<const Value::Member> members) {
  for (std::size_t i = 1; i < members.size(); ++i) {
    const std::uint64_t before = members[i - 1].name_head();
    const std::uint64_t after = members[i].name_head();
    if (before > after) return false;
    if (before == after && !(members[i - 1].name() < members[i].name())) return false;
  }
  return true;
}

namespace {

struct Key {
  std::uint64_t head = 0;
  std::size_t place = 0;
};

// Orders the keys by head, keeping the order of equal heads: one counting pass per byte of the
// head, from the last, skipping the bytes every head shares. Large objects (a sync page's items)
// sort several times faster so than by comparisons.
void sort_by_head(std::vector<Key>& keys) {
  if (keys.size() < 2) return;
  std::vector<Key> scratch(keys.size());
  for (int shift = 0; shift < 64; shift += 8) {
    std::size_t counts[256] = {};
    for (const Key& key : keys) ++counts[(key.head >> shift) & 0xff];
    if (counts[(keys.front().head >> shift) & 0xff] == keys.size()) continue;
    std::size_t next = 0;
    for (std::size_t& count : counts) next += std::exchange(count, next);
    for (const Key& key : keys) scratch[counts[(key.head >> shift) & 0xff]++] = key;
    keys.swap(scratch);
  }
}

}  // namespace

std::vector<std::size_t> member_order(std::span<const Value::Member> members) {
  const auto name = [&](const Key& key) { return members[key.place].name(); };
  std::vector<Key> keys;
  keys.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) keys.push_back({members[i].name_head(), i});
  sort_by_head(keys);
  // Names that agree in their first eight bytes are ordered by the rest; their places stay in
  // order, so that the one given last of a name ends its run.
  for (auto run = keys.begin(); run != keys.end();) {
    const auto run_end = std::find_if(run, keys.end(), [&](const Key& key) { return key.head != run->head; });
    if (run_end - run > 1) {
      std::stable_sort(run, run_end, [&](const Key& a, const Key& b) { return name(a) < name(b); });
    }
    run = run_end;
  }
  std::vector<std::size_t> places;
  places.reserve(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k + 1 < keys.size() && keys[k + 1].head == keys[k].head && name(keys[k + 1]) == name(keys[k])) continue;
    places.push_back(keys[k].place);
  }
  return places;
}

}  // namespace tsl::json::detail
