#pragma once
// The order an object's members are held in: by name in byte order, of a name given twice the
// one given last.
#include <cstddef>
#include <span>
#include <vector>

#include "json/value.h"

namespace tsl::json::detail {

// Whether the members already stand so, each name once: the common case, checked in one pass.
bool names_ascending(std::span<const Value::Member> members);

// The places of the members to keep, in the order they are held.
std::vector<std::size_t> member_order(std::span<const Value::Member> members);

}  // namespace tsl::json::detail
