// The sorted member block of a generic object.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "json/value.h"

namespace tsl::json {

namespace {

bool name_before(const ObjectMembers::value_type& member, std::string_view name) { return member.first < name; }

// A name's first eight bytes as one big-endian number, padded with zeros, decide most comparisons
// in one step; only names that agree there are compared in full.
struct SortKey {
  std::uint64_t head = 0;
  std::string_view name;
  std::size_t place = 0;

  bool operator<(const SortKey& other) const {
    if (head != other.head) return head < other.head;
    if (const int order = name.compare(other.name); order != 0) return order < 0;
    return place < other.place;
  }
};

SortKey sort_key(std::string_view name, std::size_t place) {
  SortKey key{0, name, place};
  for (std::size_t i = 0; i < 8; ++i) {
    key.head = key.head << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return key;
}

}  // namespace

ObjectMembers::ObjectMembers(std::initializer_list<value_type> members)
    : ObjectMembers(std::vector<value_type>(members)) {}

ObjectMembers::ObjectMembers(std::vector<value_type> members) : members_(std::move(members)) {
  const auto out_of_order = [](const value_type& a, const value_type& b) { return !(a.first < b.first); };
  if (std::adjacent_find(members_.begin(), members_.end(), out_of_order) == members_.end()) return;
  // The names are sorted with their places, and each member then moved once: moving the members
  // themselves at every step of the sort costs more than the comparisons. Places break ties, so
  // that of a name given twice the last given comes last in its run, and that one is kept.
  std::vector<SortKey> order;
  order.reserve(members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) order.push_back(sort_key(members_[i].first, i));
  std::sort(order.begin(), order.end());
  std::vector<value_type> sorted;
  sorted.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + 1 < order.size() && order[k + 1].name == order[k].name) continue;
    sorted.push_back(std::move(members_[order[k].place]));
  }
  members_ = std::move(sorted);
}

ObjectMembers::const_iterator ObjectMembers::find(std::string_view name) const {
  const auto at = std::lower_bound(members_.begin(), members_.end(), name, name_before);
  return at != members_.end() && at->first == name ? at : members_.end();
}

const Value& ObjectMembers::at(std::string_view name) const {
  const auto found = find(name);
  if (found == end()) throw std::out_of_range("no such member");
  return found->second;
}

void ObjectMembers::insert_or_assign(std::string name, Value value) {
  const auto at = std::lower_bound(members_.begin(), members_.end(), name, name_before);
  if (at != members_.end() && at->first == name) {
    at->second = std::move(value);
  } else {
    members_.emplace(at, std::move(name), std::move(value));
  }
}

bool ObjectMembers::operator==(const ObjectMembers& other) const { return members_ == other.members_; }

}  // namespace tsl::json
