#pragma once
// Builds a value read from JSON. The elements and members of the arrays and objects still open
// wait on two stacks; a closed one moves into a block of exactly its size in the tree's chunks,
// and the outermost one takes the chunks.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "json/value_arena.h"

namespace tsl::json::detail {

class TreeBuilder {
 public:
  // The first chunk is small and each next one doubles: a value read as a member of a large
  // message (an item of a sync page) keeps only about the room it takes.
  TreeBuilder() : arena_(kFirstChunk) {}

  // Scalars and texts are written into a null value where it is kept, a slot of the stacks or the
  // outermost value: built in place, they are not copied again until their container closes.
  // `outermost`: the value read is the whole tree, which then owns what it holds.
  static void put(Value& out, bool b) { out.set_bool(b); }
  static void put(Value& out, std::uint64_t u) { out.set_unsigned(u); }
  static void put(Value& out, std::int64_t i) { out.set_signed(i); }
  static void put(Value& out, double f) { out.set_double(f); }
  void put_text(Value& out, std::string_view text, bool outermost) {
    if (text.size() <= Value::kShortText) {
      out.set_short_text(text);
    } else {
      put_long_text(out, text, outermost);
    }
  }

  // A closed array or object: the two words of its value, answered in registers and written
  // where the value is kept, so that it is not built once more and moved.
  struct Closed {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
  };
  static void put(Value& out, Closed closed) { out.set_words(closed.first, closed.second); }

  std::size_t open_array() const { return items_.size(); }
  Value& new_item() { return items_.emplace_back(); }
  Closed close_array(std::size_t base, bool outermost);

  std::size_t open_object() const { return members_.size(); }
  // The member's slot, for its value once read: a slot's place holds while the stack grows.
  std::size_t add_member(std::string_view name) {
    put_text(members_.emplace_back().name_, name, false);
    return members_.size() - 1;
  }
  Value& member_value(std::size_t slot) { return members_[slot].value_; }
  Closed close_object(std::size_t base, bool outermost);

 private:
  // Room for `count` elements of `size` bytes; the outermost block has the chunks' address
  // before it, written once the block is the last thing allocated.
  void* block(std::size_t count, std::size_t size, bool outermost);
  void put_long_text(Value& out, std::string_view text, bool outermost);
  static Closed holding(Value::Kind kind, void* block, std::size_t count, bool outermost);

  static constexpr std::size_t kFirstChunk = 256;

  std::vector<Value> items_;
  std::vector<Value::Member> members_;
  Arena arena_;
};

}  // namespace tsl::json::detail
