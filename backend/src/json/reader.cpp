/*
 * Reads JSON bytes by recursive descent into plain C++ types, value trees or buffered content.
 * Each public call makes a short-lived Scanner over the reader, while the position, the error and
 * the scratch buffer stay in the reader from one call to the next. A call looks at the next byte
 * past white space, refuses what does not fit its type, and only then consumes. Sequences and maps
 * are read by a begin call, next calls until there are no more, and an end call that is told
 * whether the elements were read. Line and column are worked out only when the error text is asked
 * for.
 */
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
#include "json/value_tree.h"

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
  // The minus is already consumed, so parse_number learns of it from its first argument alone.
  if (!s.parse_number(c != '-', n)) return false;
  std::string error;
  // A well-formed number may still not fit T. That is found only after its text is consumed, and
  // fix() then gives the answer for both outcomes.
  if (!integer_from(found(n), type, out, error)) s.fail(std::move(error));
  return s.fix();
}

// An array or an object from its opening bracket: each element or member read by `read` (a
// member from its name, which lives only until the next string is read; the colon is still to
// come), and the closing bracket.
template <bool kObject, class Read>
bool read_container(Scanner& s, Read&& read) {
  // When enter() refuses, nothing was opened and the closing call is left out. From here on a
  // failure leaves the loop by break, so that it still reaches the closing call.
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

// An array or an object from its opening bracket, built in the tree's stacks.
TreeBuilder::Closed read_nested(Scanner& s, TreeBuilder& tree, int c, bool& ok, bool outermost);

// A value into `out`, a null value where it is kept.
bool read_value(Scanner& s, TreeBuilder& tree, Value& out, bool outermost);

// The next value into the slot `where` gives: an array's new element or a member's value. The
// slot is taken only once an array or an object is read, since reading it grows and shrinks the
// stack the slot stands in.
template <class Where>
bool read_into(Scanner& s, TreeBuilder& tree, Where where) {
  const int c = s.skip_space();
  if (c == '[' || c == '{') {
    bool ok = true;
    const TreeBuilder::Closed closed = read_nested(s, tree, c, ok, false);
    TreeBuilder::put(where(), closed);
    return ok;
  }
  // The brackets were dealt with above, so no container is read from here and the slot may be
  // taken before the value is read.
  return read_value(s, tree, where(), false);
}

TreeBuilder::Closed read_nested(Scanner& s, TreeBuilder& tree, int c, bool& ok, bool outermost) {
  if (c == '[') {
    const std::size_t base = tree.open_array();
    ok = read_container<false>(s, [&] { return read_into(s, tree, [&]() -> Value& { return tree.new_item(); }); });
    // The base from opening is handed back even when reading failed, so that each opened level is
    // closed before the enclosing one goes on.
    return tree.close_array(base, outermost);
  }
  const std::size_t base = tree.open_object();
  ok = read_container<true>(s, [&](std::string_view name) {
    // The name is kept before the colon is read.
    const std::size_t slot = tree.add_member(name);
    // The slot is an index, not a reference, so it still finds the member after nested values have
    // moved the stack. A failed colon stops before any value is read.
    return s.parse_colon() && read_into(s, tree, [&]() -> Value& { return tree.member_value(slot); });
  });
  return tree.close_object(base, outermost);
}

// `outermost` is true only for the value Reader::read(Value&) starts with; whatever is reached
// through a container gets false.
bool read_value(Scanner& s, TreeBuilder& tree, Value& out, bool outermost) {
  const int c = s.skip_space();
  switch (c) {
    case Scanner::kEnd:
      return s.peek_error(kEofValue);
    case 'n':
      s.eat();
      return s.parse_ident("ull");
    case 't':
      s.eat();
      TreeBuilder::put(out, true);
      return s.parse_ident("rue");
    case 'f':
      s.eat();
      TreeBuilder::put(out, false);
      return s.parse_ident("alse");
    case '"': {
      s.eat();
      std::string_view text;
      const bool ok = s.parse_string(text);
      // Stored at once, since the view lasts only until the next string is read.
      tree.put_text(out, text, outermost);
      return ok;
    }
    case '[':
    case '{': {
      bool ok = true;
      // Only the outermost array or object comes this way, as read_into handles nested ones
      // itself.
      TreeBuilder::put(out, read_nested(s, tree, c, ok, outermost));
      return ok;
    }
    default: {
      if (!is_number_start(c)) return s.peek_error(kExpectedValue);
      if (c == '-') s.eat();
      Number n;
      const bool ok = s.parse_number(c != '-', n);
      // Storing by kind keeps integers out of a double, which could not hold 9007199254740993
      // exactly.
      switch (n.kind) {
        case Number::Kind::Unsigned:
          TreeBuilder::put(out, n.u);
          break;
        case Number::Kind::Signed:
          TreeBuilder::put(out, n.i);
          break;
        case Number::Kind::Float:
          TreeBuilder::put(out, n.f);
          break;
      }
      return ok;
    }
  }
}

// Content keeps every member in order, repeats included, for the record that reads it later.
// Answered by value so that it is built where it lands; `ok` turns false on an error, and then
// the content answered means nothing.
Content read_content(Scanner& s, bool& ok) {
  const int c = s.skip_space();
  switch (c) {
    case Scanner::kEnd:
      ok = s.peek_error(kEofValue);
      return Content{};
    case 'n':
      s.eat();
      ok = s.parse_ident("ull");
      return Content{};
    case 't':
      s.eat();
      ok = s.parse_ident("rue");
      return Content{true};
    case 'f':
      s.eat();
      ok = s.parse_ident("alse");
      return Content{false};
    case '"': {
      s.eat();
      std::string_view text;
      ok = s.parse_string(text);
      return Content{Content::Data(std::string(text))};
    }
    case '[': {
      Content::Seq items;
      ok = read_container<false>(s, [&] {
        bool read = true;
        // Each element has its own flag, which becomes the lambda's answer and stops the container
        // loop at the first failure.
        items.push_back(read_content(s, read));
        return read;
      });
      return Content{std::move(items)};
    }
    case '{': {
      Content::Map members;
      ok = read_container<true>(s, [&](std::string_view name) {
        // The name is copied because the view does not outlast the next string. The reference
        // stays good through the nested read, which fills containers of its own and adds nothing
        // to this one.
        auto& member = members.emplace_back(std::string(name), Content{});
        if (!s.parse_colon()) return false;
        bool read = true;
        member.second = read_content(s, read);
        return read;
      });
      return Content{std::move(members)};
    }
    default: {
      if (!is_number_start(c)) {
        ok = s.peek_error(kExpectedValue);
        return Content{};
      }
      if (c == '-') s.eat();
      Number n;
      ok = s.parse_number(c != '-', n);
      switch (n.kind) {
        case Number::Kind::Unsigned:
          return Content{n.u};
        case Number::Kind::Signed:
          return Content{n.i};
        case Number::Kind::Float:
          break;
      }
      return Content{n.f};
    }
  }
}

}  // namespace

Reader::Reader(std::span<const std::uint8_t> input) : input_(input) {}

Reader::~Reader() { wipe(scratch_); }

bool Reader::finish() {
  Scanner s(*this);
  // An earlier failure stands as it is: trailing input must not be reported in its place.
  if (failed_) return false;
  if (s.skip_space() != Scanner::kEnd) return s.peek_error(kTrailingCharacters);
  return true;
}

std::string Reader::error_text() const {
  // An error that no frame placed (a tagged union's variant at the top) stands where reading
  // stopped.
  const std::size_t end = positioned_ ? error_index_ : index_;
  // Lines count from 1, and the column is the number of bytes since the last newline, not of
  // characters. For "ab\ncd" with end 4, the line is 2, line_start is 3 and the column is 1.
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
  // Set from the first letter, before the rest of the word is checked, so a failed read may have
  // changed `out`.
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
  // On failure `out` keeps its old text; on success it gets a copy, independent of the scanner's
  // view.
  if (!s.parse_string(text)) return false;
  out.assign(text);
  return true;
}

bool Reader::read(Value& out) {
  Scanner s(*this);
  TreeBuilder tree;
  Value read;
  const bool ok = read_value(s, tree, read, true);
  // Moved over on failure too, so `out` loses its former value either way and callers must go by
  // the answer.
  out = std::move(read);
  return ok;
}

bool Reader::read(Content& out) {
  Scanner s(*this);
  bool ok = true;
  out = read_content(s, ok);
  return ok;
}

bool Reader::read_null(bool& is_null) {
  Scanner s(*this);
  // The end of input counts as not null and answers true; the read of the inner type that follows
  // reports it.
  is_null = s.skip_space() == 'n';
  if (!is_null) return true;
  s.eat();
  return s.parse_ident("ull");
}

// On false nothing was opened, and the caller must not call end_seq; after true it must, even when
// an element failed.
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

// The nesting state lives in the reader, so only the outcome of the elements is needed here.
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
  // At the closing brace `key` keeps the previous name, so callers must look at `more` first.
  if (!more) return true;
  key.assign(name);
  return s.parse_colon();
}

bool Reader::end_map(Map&, bool ok) {
  Scanner s(*this);
  return s.close_map(ok);
}

// `length` is how many elements were there: [1] read as a pair fails with length 1.
bool Reader::fail_length(std::size_t length, std::string_view expecting) {
  Scanner s(*this);
  return s.fail(invalid_length(length, expecting));
}

}  // namespace tsl::json
