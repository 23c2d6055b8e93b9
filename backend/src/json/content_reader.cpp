/*
 * Reads typed values from a buffered Content tree instead of from JSON text. node_ points at the
 * current value: next_element and next_entry move it to a child, and the read calls then look at
 * it. Each open list or map keeps its own position in its Seq or Map, so a nested container can
 * move node_ without disturbing the outer one. Failures go through fail, which keeps the first
 * text.
 */
#include <type_traits>
#include <variant>

#include "json/error_texts.h"
#include "json/reader.h"
#include "json/value.h"

namespace tsl::json {

using namespace detail;

namespace {

// Copies the tree recursively, one call level per level of nesting; the source stays unchanged.
Value to_value(const Content& content) {
  return std::visit(
      [](const auto& v) -> Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Content::Seq>) {
          Value::Array items;
          items.reserve(v.size());
          for (const Content& item : v) items.push_back(to_value(item));
          return Value(std::move(items));
        } else if constexpr (std::is_same_v<T, Content::Map>) {
          std::vector<Value::Member> members;
          members.reserve(v.size());
          // Members are handed over in source order with repeated names still among them.
          for (const auto& [name, item] : v) members.emplace_back(name, to_value(item));
          return Value(Value::Object(std::move(members)));
        } else {
          return Value(v);
        }
      },
      content.data);
}

}  // namespace

// Returns false so that callers can report and leave in one expression. Later errors are dropped,
// because the first one names the actual cause.
bool ContentReader::fail(std::string text) {
  if (!failed_) {
    failed_ = true;
    error_ = std::move(text);
  }
  return false;
}

template <class T>
bool ContentReader::read_integer(T& out, std::string_view type) {
  std::string error;
  // The error text is moved only when integer_from returned false and so has filled it.
  return integer_from(found(*node_), type, out, error) || fail(std::move(error));
}

bool ContentReader::read(bool& out) {
  const auto* b = std::get_if<bool>(&node_->data);
  if (!b) return fail(invalid_type(found(*node_), kExpectBool));
  out = *b;
  return true;
}

bool ContentReader::read(std::uint8_t& out) { return read_integer(out, "u8"); }
bool ContentReader::read(std::uint16_t& out) { return read_integer(out, "u16"); }
bool ContentReader::read(std::uint32_t& out) { return read_integer(out, "u32"); }
bool ContentReader::read(std::uint64_t& out) { return read_integer(out, "u64"); }
bool ContentReader::read(std::int64_t& out) { return read_integer(out, "i64"); }

bool ContentReader::read(std::string& out) {
  const auto* text = std::get_if<std::string>(&node_->data);
  if (!text) return fail(invalid_type(found(*node_), kExpectString));
  out = *text;
  return true;
}

bool ContentReader::read(Value& out) {
  out = to_value(*node_);
  return true;
}

bool ContentReader::read(Content& out) {
  out = *node_;
  return true;
}

// Only looks: node_ stays put, so a value that is not null can be read by the next call.
bool ContentReader::read_null(bool& is_null) {
  is_null = std::holds_alternative<std::nullptr_t>(node_->data);
  return true;
}

// Must succeed before next_element or end_seq is called, since both dereference seq.items.
bool ContentReader::begin_seq(Seq& seq, std::string_view expecting) {
  seq.items = std::get_if<Content::Seq>(&node_->data);
  seq.next = 0;
  seq.expecting = expecting;
  return seq.items || fail(invalid_type(found(*node_), expecting));
}

bool ContentReader::next_element(Seq& seq, bool& more) {
  more = seq.next < seq.items->size();
  if (more) node_ = &(*seq.items)[seq.next++];
  return true;
}

// A reader of fixed length that stopped early leaves values over: the sequence has the wrong
// length for what was expected ("a tuple of size 2", "an array of length 16").
bool ContentReader::end_seq(Seq& seq, bool ok) {
  // The error that stopped the elements is already stored, so no length is checked on top of it.
  if (!ok) return false;
  if (seq.next == seq.items->size()) return true;
  // With three items and only two taken for "a tuple of size 2", the text is "invalid length 3,
  // expected a tuple of size 2".
  return fail(invalid_length(seq.items->size(), seq.expecting));
}

bool ContentReader::begin_map(Map& map, std::string_view expecting) {
  map.items = std::get_if<Content::Map>(&node_->data);
  map.next = 0;
  return map.items || fail(invalid_type(found(*node_), expecting));
}

// At the end of the map, key and node_ keep their last values, so callers must test more first.
bool ContentReader::next_entry(Map& map, bool& more, std::string& key) {
  more = map.next < map.items->size();
  if (more) {
    const auto& [name, value] = (*map.items)[map.next++];
    key = name;
    node_ = &value;
  }
  return true;
}

// Unlike end_seq, this does not count leftover entries.
bool ContentReader::end_map(Map&, bool ok) { return ok; }

bool ContentReader::fail_length(std::size_t length, std::string_view expecting) {
  return fail(invalid_length(length, expecting));
}

}  // namespace tsl::json
