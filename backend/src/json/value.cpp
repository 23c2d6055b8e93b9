// The compact generic value: its bytes, copies, comparison and lookups.
#include "json/value.h"

#include <algorithm>
#include <bit>
#include <new>
#include <stdexcept>

#include "json/member_order.h"
#include "json/value_arena.h"
#include "json/value_block.h"

namespace tsl::json {

using detail::Block;
using Member = Value::Member;

// Up to 15 bytes stay inside the value; 16 or more get an allocation of their own. An empty text
// takes the first path and is still a String, with length 0 in its last byte, not null.
Value::Value(std::string_view s) {
  if (s.size() <= kShortText) {
    set_short_text(s);
    return;
  }
  auto* heap = static_cast<char*>(::operator new(s.size()));
  std::memcpy(heap, s.data(), s.size());
  set_heap_text(heap, s.size(), kOnHeap);
}

// The elements are moved out of the by-value vector, which is left holding nulls. Until `array_of`
// takes the block, its destructor frees it should anything throw.
Value::Value(Array items) {
  Block<Value> block(items.size());
  for (Value& item : items) block.emplace_back(std::move(item));
  *this = array_of(std::move(block));
}

Value::Value(Object members) {
  Block<Member> block(members.members_.size());
  for (Member& member : members.members_) block.emplace_back(std::move(member));
  *this = object_of(std::move(block));
}

// The words start all zero, so the assignments below have nothing to release. Texts and blocks are
// rebuilt by the ordinary constructors, level by level, so a copy of a value in chunks never
// points into them.
Value::Value(const Value& other) {
  switch (other.kind()) {
    case Kind::String:
      *this = Value(other.text());
      break;
    case Kind::Array: {
      const ArrayView items = other.as_array();
      Block<Value> copy(items.size());
      for (const Value& item : items) copy.emplace_back(item);
      *this = array_of(std::move(copy));
      break;
    }
    case Kind::Object: {
      const ObjectView members = other.as_object();
      Block<Member> copy(members.size());
      for (const Member& member : members) copy.emplace_back(member);
      *this = object_of(std::move(copy));
      break;
    }
    // Null, booleans and numbers hold no address, so their two words are the whole value.
    default:
      set_words(other.word(), other.second_word());
      break;
  }
}

Value& Value::operator=(const Value& other) {
  // The copy is complete before the old storage goes: a failed allocation leaves this value as it
  // was, and assigning an element of this very array to it works.
  if (this != &other) *this = Value(other);
  return *this;
}

// Callers check `owns_storage()` first; a block inside another value's chunks must not be freed
// here.
void Value::release() noexcept {
  switch (kind()) {
    case Kind::String:
      detail::free_block(block<char>());
      break;
    case Kind::Array:
    case Kind::Object:
      if ((flags() & kOwnsChunks) != 0) {
        // Everything inside lives in the chunks, whose address stands before the block.
        void* chunks = nullptr;
        // Fetched before anything is freed, since the address itself stands in the chunks. No
        // element destructor runs: nested values marked as in chunks own nothing.
        std::memcpy(&chunks, block<unsigned char>() - sizeof chunks, sizeof chunks);
        detail::Arena::free_chunks(chunks);
      } else if (kind() == Kind::Array) {
        Value* items = block<Value>();
        for (std::size_t i = count(); i > 0; --i) items[i - 1].~Value();
        detail::free_block(items);
      } else {
        Member* members = block<Member>();
        for (std::size_t i = count(); i > 0; --i) members[i - 1].~Member();
        detail::free_block(members);
      }
      break;
    default:
      break;
  }
  // Leaves no stale address for a later destructor or assignment to free again.
  set_null();
}

Value Value::holding(Kind kind, void* block, std::size_t count, std::uint8_t flags) {
  Value value;
  // The count shares a word with the kind: an array of 3 with no flags gives 0x0600000000000003.
  value.set_words(reinterpret_cast<std::uintptr_t>(block), kind_word(kind, flags) | count);
  return value;
}

Value Value::array_of(Block<Value>&& items) {
  // Read first, because `release()` resets the size to 0.
  const std::size_t count = items.size();
  return holding(Kind::Array, items.release(), count, 0);
}

Value Value::object_of(Block<Member>&& members) {
  const std::span<const Member> given(members.data(), members.size());
  // Members already in order keep their block, with no second allocation.
  if (detail::names_ascending(given)) {
    const std::size_t count = members.size();
    return holding(Kind::Object, members.release(), count, 0);
  }
  const std::vector<std::size_t> places = detail::member_order(given);
  Block<Member> sorted(places.size());
  // Members not listed in `places` stay behind in the caller's block, whose destructor drops them.
  for (const std::size_t place : places) sorted.emplace_back(std::move(members[place]));
  const std::size_t count = sorted.size();
  return holding(Kind::Object, sorted.release(), count, 0);
}

std::string_view Value::text() const {
  if (text_on_heap()) return {block<char>(), count()};
  // The length is the top four bits: a last byte of 0x35 is a String of 3 bytes. The view points
  // into this object, so it does not outlive a move of the value.
  return {reinterpret_cast<const char*>(words_), static_cast<std::size_t>(last_byte() >> 4)};
}

std::uint64_t Value::text_head() const {
  std::uint64_t head = 0;
  if (text_on_heap()) {
    std::memcpy(&head, block<char>(), sizeof head);  // a text on the heap is longer than 15 bytes
  } else {
    // A short text's bytes past its length are zero, as every value starts all zero.
    head = words_[0];
  }
  // Puts the first character in the highest byte, so comparing numbers follows byte order: "ab"
  // loads as 0x6261 and becomes 0x6162000000000000. Equal heads do not prove equal names.
  if constexpr (std::endian::native == std::endian::little) head = std::byteswap(head);
  return head;
}

std::optional<bool> Value::as_bool() const {
  if (kind() != Kind::Bool) return std::nullopt;
  return word() != 0;
}

std::optional<std::uint64_t> Value::as_u64() const {
  if (kind() != Kind::Unsigned) return std::nullopt;
  return word();
}

// A value built from 5 is Unsigned, so this answers nothing for it; `as_u64` has it.
std::optional<std::int64_t> Value::as_i64() const {
  if (kind() != Kind::Signed) return std::nullopt;
  return static_cast<std::int64_t>(word());
}

std::optional<double> Value::as_double() const {
  if (kind() != Kind::Float) return std::nullopt;
  return std::bit_cast<double>(word());
}

std::optional<std::string_view> Value::as_string() const {
  if (kind() != Kind::String) return std::nullopt;
  return text();
}

// An empty array still gives a view that tests true, unlike a value of another kind.
ArrayView Value::as_array() const {
  if (kind() != Kind::Array) return {};
  return ArrayView(std::span<const Value>(block<Value>(), count()));
}

ObjectView Value::as_object() const {
  if (kind() != Kind::Object) return {};
  return ObjectView(std::span<const Member>(block<Member>(), count()));
}

// Kinds must match first, so the integer 1 and the float 1.0 differ.
bool Value::operator==(const Value& other) const {
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Null:
      return true;
    case Kind::Float:
      // Compared as doubles, not as words: 0.0 equals -0.0, and NaN equals nothing, itself
      // included.
      return *as_double() == *other.as_double();
    case Kind::String:
      return text() == other.text();
    case Kind::Array:
      return std::ranges::equal(as_array(), other.as_array());
    case Kind::Object:
      // Sorted members make this independent of the order they were given in.
      return std::ranges::equal(as_object(), other.as_object());
    default:
      return word() == other.word();
  }
}

ObjectView::const_iterator ObjectView::find(std::string_view name) const {
  const auto at = std::lower_bound(begin(), end(), name,
                                   [](const Member& member, std::string_view n) { return member.name() < n; });
  // The search stops at the first name not below `name`, which may be a longer or later one, hence
  // the second test.
  return at != end() && at->name() == name ? at : end();
}

const Value& ObjectView::at(std::string_view name) const {
  const auto found = find(name);
  if (found == end()) throw std::out_of_range("no such member");
  return found->value();
}

}  // namespace tsl::json
