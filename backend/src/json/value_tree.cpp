/*
 * Moves finished arrays, objects and long texts of a JSON tree into arena memory. Closing a
 * container takes everything above its base index off the stack and into one block, so containers
 * must close innermost first. Nested blocks stay in the arena's chunks, while the outermost close
 * releases the arena and keeps its chunks in front of its own block, so it has to come last.
 */
#include "json/value_tree.h"

#include <cstring>
#include <new>

#include "json/member_order.h"

namespace tsl::json::detail {

namespace {

constexpr std::size_t kChunksAddress = sizeof(void*);

}  // namespace

void TreeBuilder::put_long_text(Value& out, std::string_view text, bool outermost) {
  if (outermost) {
    out = Value(text);
  } else {
    auto* heap = static_cast<char*>(arena_.allocate(text.size()));
    std::memcpy(heap, text.data(), text.size());
    out.set_heap_text(heap, text.size(), Value::kOnHeap | Value::kInChunks);
  }
}

void* TreeBuilder::block(std::size_t count, std::size_t size, bool outermost) {
  if (!outermost) return count == 0 ? nullptr : arena_.allocate(count * size);
  // Allocated before the release, so that this block is itself among the chunks handed over. An
  // empty outermost container still gets the prefix, where an empty nested one is just null.
  auto* start = static_cast<unsigned char*>(arena_.allocate(kChunksAddress + count * size));
  void* chunks = arena_.release();
  std::memcpy(start, &chunks, sizeof chunks);
  return start + kChunksAddress;
}

TreeBuilder::Closed TreeBuilder::holding(Value::Kind kind, void* block, std::size_t count, bool outermost) {
  return {reinterpret_cast<std::uintptr_t>(block),
          Value::kind_word(kind, outermost ? Value::kOwnsChunks : Value::kInChunks) | count};
}

TreeBuilder::Closed TreeBuilder::close_array(std::size_t base, bool outermost) {
  const std::size_t count = items_.size() - base;
  // Taken before the block: the outermost block hands the chunks over.
  auto* items = static_cast<Value*>(block(count, sizeof(Value), outermost));
  for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(items + i)) Value(std::move(items_[base + i]));
  // With base 2 and five items stacked, items 2 to 4 have moved out, and 0 and 1 stay for the
  // containers still open.
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(base), items_.end());
  return holding(Value::Kind::Array, items, count, outermost);
}

TreeBuilder::Closed TreeBuilder::close_object(std::size_t base, bool outermost) {
  const std::span<Value::Member> open(members_.data() + base, members_.size() - base);
  // The places to keep, in order; none when the members already stand so.
  const std::vector<std::size_t> places = names_ascending(open) ? std::vector<std::size_t>() : member_order(open);
  // A list of places may be shorter than the open members; those left out are dropped by the erase
  // below.
  const std::size_t count = places.empty() ? open.size() : places.size();
  auto* members = static_cast<Value::Member*>(block(count, sizeof(Value::Member), outermost));
  for (std::size_t i = 0; i < count; ++i) {
    ::new (static_cast<void*>(members + i)) Value::Member(std::move(open[places.empty() ? i : places[i]]));
  }
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(base), members_.end());
  return holding(Value::Kind::Object, members, count, outermost);
}

}  // namespace tsl::json::detail
