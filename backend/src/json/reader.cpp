#include "json/reader.h"

#include <type_traits>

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

void store(const Number& n, Value& out) {
  switch (n.kind) {
    case Number::Kind::Unsigned:
      out = Value(n.u);
      break;
    case Number::Kind::Signed:
      out = Value(n.i);
      break;
    case Number::Kind::Float:
      out = Value(n.f);
      break;
  }
}

void store(const Number& n, Content& out) {
  switch (n.kind) {
    case Number::Kind::Unsigned:
      out.data = n.u;
      break;
    case Number::Kind::Signed:
      out.data = n.i;
      break;
    case Number::Kind::Float:
      out.data = n.f;
      break;
  }
}

void store(bool b, Value& out) { out = Value(b); }
void store(bool b, Content& out) { out.data = b; }
void store(std::string_view text, Value& out) { out = Value(text); }
void store(std::string_view text, Content& out) { out.data = std::string(text); }

// Any JSON value, into a Value (objects sorted, a repeated name keeping its last value) or into
// Content (members in order, repeats kept).
template <class Tree>
bool read_any(Scanner& s, Tree& out) {
  constexpr bool kSorted = std::is_same_v<Tree, Value>;
  const int c = s.skip_space();
  switch (c) {
    case Scanner::kEnd:
      return s.peek_error(kEofValue);
    case 'n':
      s.eat();
      out = Tree{};
      return s.parse_ident("ull");
    case 't':
      s.eat();
      store(true, out);
      return s.parse_ident("rue");
    case 'f':
      s.eat();
      store(false, out);
      return s.parse_ident("alse");
    case '"': {
      s.eat();
      std::string_view text;
      if (!s.parse_string(text)) return false;
      store(text, out);
      return true;
    }
    case '[': {
      if (!s.enter()) return false;
      s.eat();
      std::conditional_t<kSorted, Value::Array, Content::Seq> items;
      bool first = true;
      bool ok = true;
      for (;;) {
        bool more = false;
        if (!s.next_element(first, more)) {
          ok = false;
          break;
        }
        if (!more) break;
        if (!read_any(s, items.emplace_back())) {
          ok = false;
          break;
        }
      }
      if constexpr (kSorted) {
        out = Value(std::move(items));
      } else {
        out.data = std::move(items);
      }
      return s.close_seq(ok);
    }
    case '{': {
      if (!s.enter()) return false;
      s.eat();
      std::conditional_t<kSorted, Value::Object, Content::Map> members;
      bool first = true;
      bool ok = true;
      for (;;) {
        bool more = false;
        std::string_view key;
        if (!s.next_key(first, more, key)) {
          ok = false;
          break;
        }
        if (!more) break;
        std::string name(key);
        Tree item;
        if (!s.parse_colon() || !read_any(s, item)) {
          ok = false;
          break;
        }
        if constexpr (kSorted) {
          members.insert_or_assign(std::move(name), std::move(item));
        } else {
          members.emplace_back(std::move(name), std::move(item));
        }
      }
      if constexpr (kSorted) {
        out = Value(std::move(members));
      } else {
        out.data = std::move(members);
      }
      return s.close_map(ok);
    }
    default: {
      if (!is_number_start(c)) return s.peek_error(kExpectedValue);
      if (c == '-') s.eat();
      Number n;
      if (!s.parse_number(c != '-', n)) return false;
      store(n, out);
      return true;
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
  return read_any(s, out);
}

bool Reader::read(Content& out) {
  Scanner s(*this);
  return read_any(s, out);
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
