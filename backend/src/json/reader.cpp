#include "json/reader.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "base/secure.h"
#include "json/scan.h"
#include "json/value.h"

namespace tsl::json {

using namespace detail;

namespace {

bool is_number_start(int c) { return c == '-' || (c >= '0' && c <= '9'); }

template <class T>
bool read_integer(Scanner& s, T& out, std::string_view type) {
  const int c = s.skip_space();
  if (c == Scanner::kEnd) return s.peek_error(kEofValue);
  if (!is_number_start(c)) return s.invalid_type(type);
  if (c == '-') s.eat();
  Number n;
  if (!s.parse_number(c != '-', n)) return false;
  std::string error;
  if (!integer_from(found(n), type, out, error)) s.fail(std::move(error));
  return s.fix();
}

// A scalar as the tree of its kind holds it, built in place where it is returned.
template <class Tree, class T>
Tree leaf(T&& scalar) {
  if constexpr (std::is_same_v<Tree, Value>) {
    return Value(std::forward<T>(scalar));
  } else {
    return Content{Content::Data(std::forward<T>(scalar))};
  }
}

template <class Tree>
Tree number_leaf(const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned:
      return leaf<Tree>(n.u);
    case Number::Kind::Signed:
      return leaf<Tree>(n.i);
    case Number::Kind::Float:
      break;
  }
  return leaf<Tree>(n.f);
}

// An array or an object from its opening bracket: each element or member read by `read` (a
// member from its name, which lives only until the next string is read; the colon is still to
// come), and the closing bracket.
template <bool kObject, class Read>
bool read_container(Scanner& s, Read&& read) {
  if (!s.enter()) return false;
  s.eat();
  bool first = true;
  bool ok = true;
  for (;;) {
    bool more = false;
    std::string_view key;
    if (!(kObject ? s.next_key(first, more, key) : s.next_element(first, more))) {
      ok = false;
      break;
    }
    if (!more) break;
    bool read_one = false;
    if constexpr (kObject) {
      read_one = read(key);
    } else {
      read_one = read();
    }
    if (!read_one) {
      ok = false;
      break;
    }
  }
  return kObject ? s.close_map(ok) : s.close_seq(ok);
}

// What the arrays and objects still open hold so far, on one stack each: a closed one moves its
// own into a block of exactly its size, so that no container grows element by element.
struct OpenValues {
  std::vector<Value> items;
  std::vector<Value::Object::value_type> members;
};

// Content keeps every member in order, repeats included, for the record that reads it later.
struct OpenContent {};

template <class Tree>
using Open = std::conditional_t<std::is_same_v<Tree, Value>, OpenValues, OpenContent>;

// The elements past `base` of `stack`, moved out and taken off it. The outermost open container
// takes the stack itself, which saves a copy of the largest block.
template <class T>
std::vector<T> take_from(std::vector<T>& stack, std::size_t base) {
  if (base == 0) {
    std::vector<T> block = std::move(stack);
    stack = {};
    // An earlier sibling's elements may have grown it far beyond these.
    if (block.capacity() > 2 * block.size()) block.shrink_to_fit();
    return block;
  }
  std::vector<T> block(std::make_move_iterator(stack.begin() + static_cast<std::ptrdiff_t>(base)),
                       std::make_move_iterator(stack.end()));
  stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
  return block;
}

// Any JSON value, as a Value (objects sorted, a repeated name keeping its last value) or as
// Content (members in order, repeats kept); answered by value so that it is built where it lands.
// `ok` turns false on an error, and then the value answered means nothing.
template <class Tree>
Tree read_any(Scanner& s, Open<Tree>& open, bool& ok) {
  const int c = s.skip_space();
  switch (c) {
    case Scanner::kEnd:
      ok = s.peek_error(kEofValue);
      return Tree{};
    case 'n':
      s.eat();
      ok = s.parse_ident("ull");
      return Tree{};
    case 't':
      s.eat();
      ok = s.parse_ident("rue");
      return leaf<Tree>(true);
    case 'f':
      s.eat();
      ok = s.parse_ident("alse");
      return leaf<Tree>(false);
    case '"': {
      s.eat();
      std::string_view text;
      ok = s.parse_string(text);
      return leaf<Tree>(std::string(text));
    }
    case '[': {
      if constexpr (std::is_same_v<Tree, Value>) {
        const std::size_t base = open.items.size();
        ok = read_container<false>(s, [&] {
          bool read = true;
          // Pushed only once read: reading the element may grow the stack under it.
          Value item = read_any<Value>(s, open, read);
          open.items.push_back(std::move(item));
          return read;
        });
        return Value(take_from(open.items, base));
      } else {
        Content::Seq items;
        ok = read_container<false>(s, [&] {
          bool read = true;
          items.push_back(read_any<Content>(s, open, read));
          return read;
        });
        return Content{std::move(items)};
      }
    }
    case '{': {
      if constexpr (std::is_same_v<Tree, Value>) {
        const std::size_t base = open.members.size();
        ok = read_container<true>(s, [&](std::string_view name) {
          // The name is kept before the colon is read; the value goes into its slot by place, as
          // reading it may grow the stack.
          const std::size_t slot = open.members.size();
          open.members.emplace_back(std::string(name), Value());
          if (!s.parse_colon()) return false;
          bool read = true;
          Value item = read_any<Value>(s, open, read);
          open.members[slot].second = std::move(item);
          return read;
        });
        return Value(Value::Object(take_from(open.members, base)));
      } else {
        Content::Map members;
        ok = read_container<true>(s, [&](std::string_view name) {
          auto& member = members.emplace_back(std::string(name), Content{});
          if (!s.parse_colon()) return false;
          bool read = true;
          member.second = read_any<Content>(s, open, read);
          return read;
        });
        return Content{std::move(members)};
      }
    }
    default: {
      if (!is_number_start(c)) {
        ok = s.peek_error(kExpectedValue);
        return Tree{};
      }
      if (c == '-') s.eat();
      Number n;
      ok = s.parse_number(c != '-', n);
      return number_leaf<Tree>(n);
    }
  }
}

}  // namespace

Reader::Reader(std::span<const std::uint8_t> input) : input_(input) {}

Reader::~Reader() { wipe(scratch_); }

bool Reader::finish() {
  Scanner s(*this);
  if (failed_) return false;
  if (s.skip_space() != Scanner::kEnd) return s.peek_error(kTrailingCharacters);
  return true;
}

std::string Reader::error_text() const {
  // An error that no frame placed (a tagged union's variant at the top) stands where reading
  // stopped.
  const std::size_t end = positioned_ ? error_index_ : index_;
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (input_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("{} at line {} column {}", error_, line, end - line_start);
}

bool Reader::read(bool& out) {
  Scanner s(*this);
  const int c = s.skip_space();
  if (c == Scanner::kEnd) return s.peek_error(kEofValue);
  if (c != 't' && c != 'f') return s.invalid_type(kExpectBool);
  s.eat();
  out = c == 't';
  return s.parse_ident(out ? "rue" : "alse");
}

bool Reader::read(std::uint8_t& out) {
  Scanner s(*this);
  return read_integer(s, out, "u8");
}

bool Reader::read(std::uint16_t& out) {
  Scanner s(*this);
  return read_integer(s, out, "u16");
}

bool Reader::read(std::uint32_t& out) {
  Scanner s(*this);
  return read_integer(s, out, "u32");
}

bool Reader::read(std::uint64_t& out) {
  Scanner s(*this);
  return read_integer(s, out, "u64");
}

bool Reader::read(std::int64_t& out) {
  Scanner s(*this);
  return read_integer(s, out, "i64");
}

bool Reader::read(std::string& out) {
  Scanner s(*this);
  const int c = s.skip_space();
  if (c == Scanner::kEnd) return s.peek_error(kEofValue);
  if (c != '"') return s.invalid_type(kExpectString);
  s.eat();
  std::string_view text;
  if (!s.parse_string(text)) return false;
  out.assign(text);
  return true;
}

bool Reader::read(Value& out) {
  Scanner s(*this);
  OpenValues open;
  bool ok = true;
  out = read_any<Value>(s, open, ok);
  return ok;
}

bool Reader::read(Content& out) {
  Scanner s(*this);
  OpenContent open;
  bool ok = true;
  out = read_any<Content>(s, open, ok);
  return ok;
}

bool Reader::read_null(bool& is_null) {
  Scanner s(*this);
  is_null = s.skip_space() == 'n';
  if (!is_null) return true;
  s.eat();
  return s.parse_ident("ull");
}

bool Reader::begin_seq(Seq& seq, std::string_view expecting) {
  Scanner s(*this);
  const int c = s.skip_space();
  if (c == Scanner::kEnd) return s.peek_error(kEofValue);
  if (c != '[') return s.invalid_type(expecting);
  if (!s.enter()) return false;
  s.eat();
  seq.first = true;
  return true;
}

bool Reader::next_element(Seq& seq, bool& more) {
  Scanner s(*this);
  return s.next_element(seq.first, more);
}

bool Reader::end_seq(Seq&, bool ok) {
  Scanner s(*this);
  return s.close_seq(ok);
}

bool Reader::begin_map(Map& map, std::string_view expecting) {
  Scanner s(*this);
  const int c = s.skip_space();
  if (c == Scanner::kEnd) return s.peek_error(kEofValue);
  if (c != '{') return s.invalid_type(expecting);
  if (!s.enter()) return false;
  s.eat();
  map.first = true;
  return true;
}

bool Reader::next_entry(Map& map, bool& more, std::string& key) {
  Scanner s(*this);
  std::string_view name;
  if (!s.next_key(map.first, more, name)) return false;
  if (!more) return true;
  key.assign(name);
  return s.parse_colon();
}

bool Reader::end_map(Map&, bool ok) {
  Scanner s(*this);
  return s.close_map(ok);
}

bool Reader::fail_length(std::size_t length, std::string_view expecting) {
  Scanner s(*this);
  return s.fail(invalid_length(length, expecting));
}

}  // namespace tsl::json
