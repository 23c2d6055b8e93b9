#pragma once
// Any JSON value, as a record member of that type holds it: objects keep their members sorted by
// name in byte order (a name given twice keeps its last value), integers stay exact.
//
// A value takes 16 bytes: a text of up to 15 bytes is held in place, and an array or an object is
// one block of its elements or members. A value built by hand owns each block. A value read from
// JSON keeps all of its blocks and long texts in a few large chunks that its outermost array or
// object owns, so that reading and dropping a large message (a sync page's items) costs a handful
// of allocations rather than one per array, object and text.
#include <atomic>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tsl::json {

// The layout below puts the kind in the last byte of the second word.
static_assert(std::endian::native == std::endian::little);

class ArrayView;
class ObjectView;
class ObjectMembers;

namespace detail {
template <class T>
class Block;
class TreeBuilder;
}  // namespace detail

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
  class Member;
  // What arrays and objects are built from; a value holds its own compact copy.
  using Array = std::vector<Value>;
  using Object = ObjectMembers;

  Value() noexcept = default;
  Value(std::nullptr_t) noexcept {}
  Value(bool b) noexcept { set_bool(b); }
  // Integers that are not negative are held unsigned, so equal numbers compare equal.
  template <std::integral I>
  requires(!std::same_as<I, bool>) Value(I i) noexcept {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) {
        set_signed(static_cast<std::int64_t>(i));
        return;
      }
    }
    set_unsigned(static_cast<std::uint64_t>(i));
  }
  Value(double f) noexcept { set_double(f); }
  Value(std::string_view s);
  Value(const std::string& s) : Value(std::string_view(s)) {}
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(Array items);
  Value(Object members);

  // A copy owns its blocks, whatever the original kept them in.
  Value(const Value& other);
  // Moving copies the two words and leaves null behind; inline, as the reader moves every value.
  Value(Value&& other) noexcept {
    set_words(other.word(), other.second_word());
    other.set_null();
  }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      if (owns_storage()) release();
      set_words(other.word(), other.second_word());
      other.set_null();
    }
    return *this;
  }
  ~Value() {
    if (owns_storage()) release();
  }

  Kind kind() const { return static_cast<Kind>(last_byte() & kKindBits); }
  bool is_null() const { return kind() == Kind::Null; }
  // Each accessor gives the value when it is of that kind, else nothing.
  std::optional<bool> as_bool() const;
  std::optional<std::uint64_t> as_u64() const;
  std::optional<std::int64_t> as_i64() const;
  std::optional<double> as_double() const;
  std::optional<std::string_view> as_string() const;
  // A view that is false and empty when the value is of another kind.
  ArrayView as_array() const;
  ObjectView as_object() const;

  bool operator==(const Value& other) const;

 private:
  friend class detail::TreeBuilder;

  // Byte 15, the top byte of the second word: the kind in bits 0..2, and bits 4..7 the length of
  // a text held in place. A text on the heap sets bit 3, and bit 4 when the chunks of a read value
  // hold it; an array or an object sets bit 4 when those chunks hold its block, and bit 5 when it
  // owns the chunks. Bytes 0..7: a scalar, a block's or a long text's address, or a short text's
  // start; bytes 8..14: a length, or the rest of a short text.
  static constexpr std::uint8_t kKindBits = 0x07;
  static constexpr std::uint8_t kOnHeap = 0x08;
  static constexpr std::uint8_t kInChunks = 0x10;
  static constexpr std::uint8_t kOwnsChunks = 0x20;
  static constexpr std::size_t kShortText = 15;
  static constexpr std::uint64_t kCountBits = (std::uint64_t{1} << 56) - 1;

  void set_null() { set_words(0, 0); }
  std::uint8_t last_byte() const { return static_cast<std::uint8_t>(words_[1] >> 56); }
  std::uint8_t flags() const { return last_byte() & ~kKindBits; }
  bool text_on_heap() const { return (last_byte() & kOnHeap) != 0; }
  bool owns_storage() const {
    switch (kind()) {
      case Kind::Array:
      case Kind::Object:
        return (flags() & kInChunks) == 0;
      case Kind::String:
        return (flags() & (kOnHeap | kInChunks)) == kOnHeap;
      default:
        return false;
    }
  }
  void set_unsigned(std::uint64_t u) noexcept { set_words(u, kind_word(Kind::Unsigned)); }
  void set_signed(std::int64_t i) noexcept { set_words(static_cast<std::uint64_t>(i), kind_word(Kind::Signed)); }
  void set_bool(bool b) noexcept { set_words(b ? 1 : 0, kind_word(Kind::Bool)); }
  void set_double(double f) noexcept { set_words(std::bit_cast<std::uint64_t>(f), kind_word(Kind::Float)); }
  // A text held in place, which must be short.
  void set_short_text(std::string_view text) {
    const auto [first, second] = short_text_words(text.data(), text.size());
    set_words(first, second | kind_word(Kind::String, static_cast<std::uint8_t>(text.size() << 4)));
  }
  // The bytes of a text of at most 15 bytes as two words, zero past its end, read with loads that
  // overlap rather than one by one: names and short texts are most of what a message holds.
  static std::pair<std::uint64_t, std::uint64_t> short_text_words(const char* text, std::size_t size) {
    const auto load = [text]<class T>(T, std::size_t at) {
      T word = 0;
      std::memcpy(&word, text + at, sizeof word);
      return static_cast<std::uint64_t>(word);
    };
    if (size >= 8) {
      const std::uint64_t first = load(std::uint64_t{}, 0);
      if (size == 8) return {first, 0};
      // The last eight bytes, shifted so that the ones past the first eight start the word.
      return {first, load(std::uint64_t{}, size - 8) >> (8 * (16 - size))};
    }
    if (size >= 4) {
      // Two four-byte loads that meet or overlap, where they agree.
      return {load(std::uint32_t{}, 0) | load(std::uint32_t{}, size - 4) << (8 * (size - 4)), 0};
    }
    std::uint64_t first = 0;
    for (std::size_t i = 0; i < size; ++i) first |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return {first, 0};
  }
  void set_heap_text(const char* heap, std::size_t size, std::uint8_t flags) {
    set_words(reinterpret_cast<std::uintptr_t>(heap), kind_word(Kind::String, flags) | size);
  }
  // The second word of a kind with its flags; a length goes in its low seven bytes.
  static std::uint64_t kind_word(Kind kind, std::uint8_t flags = 0) {
    return static_cast<std::uint64_t>(static_cast<std::uint8_t>(kind) | flags) << 56;
  }
  void set_words(std::uint64_t first, std::uint64_t second) {
    words_[0] = first;
    // Kept two stores: merged, the compiler builds the pair on the stack and reads it back whole,
    // which stalls until both stores land.
    std::atomic_signal_fence(std::memory_order_acq_rel);
    words_[1] = second;
  }
  std::uint64_t word() const { return words_[0]; }
  std::uint64_t second_word() const { return words_[1]; }
  std::size_t count() const { return static_cast<std::size_t>(words_[1] & kCountBits); }
  template <class T>
  T* block() const {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(word()));
  }
  std::string_view text() const;
  std::uint64_t text_head() const;
  void release() noexcept;
  // A value of an array or an object that holds the block and its elements.
  static Value holding(Kind kind, void* block, std::size_t count, std::uint8_t flags);
  static Value array_of(detail::Block<Value>&& items);
  static Value object_of(detail::Block<Member>&& members);

  // Two words, not bytes, so that a value is written and read in two moves of a register.
  std::uint64_t words_[2] = {};  // all zero: null
};

// An object's member: its name and its value.
class Value::Member {
 public:
  Member(std::string_view name, Value value) : name_(name), value_(std::move(value)) {}
  // An empty name and null, for a reader to fill in place.
  Member() = default;

  std::string_view name() const { return name_.text(); }
  const Value& value() const { return value_; }
  // The name's first eight bytes as a big-endian number, padded with zeros: it orders most pairs
  // of names in one step.
  std::uint64_t name_head() const { return name_.text_head(); }

  bool operator==(const Member& other) const = default;

 private:
  friend class Value;
  friend class detail::TreeBuilder;

  Value name_;  // always a text
  Value value_;
};

// The elements of a value's array.
class ArrayView {
 public:
  using const_iterator = const Value*;

  ArrayView() = default;
  explicit ArrayView(std::span<const Value> items) : items_(items), present_(true) {}

  explicit operator bool() const { return present_; }
  const_iterator begin() const { return items_.data(); }
  const_iterator end() const { return items_.data() + items_.size(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Value& operator[](std::size_t i) const { return items_[i]; }

 private:
  std::span<const Value> items_;
  bool present_ = false;
};

// The members of a value's object: sorted by name, each name once.
class ObjectView {
 public:
  using Member = Value::Member;
  using const_iterator = const Member*;

  ObjectView() = default;
  explicit ObjectView(std::span<const Member> members) : members_(members), present_(true) {}

  explicit operator bool() const { return present_; }
  const_iterator begin() const { return members_.data(); }
  const_iterator end() const { return members_.data() + members_.size(); }
  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  // A binary search.
  const_iterator find(std::string_view name) const;
  // Throws std::out_of_range for a name it does not hold, as a map's `at` does.
  const Value& at(std::string_view name) const;

 private:
  std::span<const Member> members_;
  bool present_ = false;
};

// An object's members as they are given, to be held by a value: of a name given twice the last
// is kept.
class ObjectMembers {
 public:
  using Member = Value::Member;

  ObjectMembers() = default;
  ObjectMembers(std::initializer_list<Member> members) : members_(members) {}
  explicit ObjectMembers(std::vector<Member> members) : members_(std::move(members)) {}

  void insert_or_assign(std::string_view name, Value value) { members_.emplace_back(name, std::move(value)); }

 private:
  friend class Value;
  std::vector<Member> members_;
};

}  // namespace tsl::json
