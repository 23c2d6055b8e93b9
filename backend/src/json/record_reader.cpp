// Records, tagged unions and named choices, read from JSON input and from buffered content.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include <fmt/format.h>

#include "json/content.h"
#include "json/error_texts.h"
#include "json/record.h"
#include "json/scan.h"

namespace tsl::json {

using namespace detail;

namespace {

// One bit per member position, so the index must stay below 64: a shift by 64 or more is
// undefined.
std::uint64_t bit(std::size_t index) { return std::uint64_t{1} << index; }

// Object form: members in any order, undeclared ones skipped unread, a repeat refused as soon as
// its name is read, the first required member not met refused after the closing brace.
bool read_members(Scanner& s, Reader& r, const Record& record, void* out) {
  std::uint64_t seen = 0;
  bool first = true;
  for (;;) {
    bool more = false;
    std::string_view key;
    if (!s.next_key(first, more, key)) return false;
    if (!more) break;
    // Looked up before anything else is parsed: the view may lie in the scratch buffer, which a
    // later string with an escape overwrites.
    const auto index = record.find(key);
    if (!index) {
      if (!s.parse_colon() || !s.ignore_value()) return false;
      continue;
    }
    const Member& member = record.members()[*index];
    // fail records no place; close_map in read_record supplies it after trying to eat the brace.
    if (seen & bit(*index)) return s.fail(duplicate_field(member.name()));
    seen |= bit(*index);
    if (!s.parse_colon() || !member.ops().read(r, out)) return false;
  }
  // With members 0 and 2 met, seen is 0b101: member 1 is refused if it is required, and otherwise
  // nothing is written for it.
  for (std::size_t i = 0; i < record.members().size(); ++i) {
    const Member& member = record.members()[i];
    if (!(seen & bit(i)) && member.presence() == Presence::kRequired) {
      // The brace is still unread here. close_map eats it before the error gets its place, so for
      // {} the index reported is 2.
      return s.fail(missing_field(member.name()));
    }
  }
  return true;
}

// Array form: the values in declaration order; it may stop only before defaulted members.
bool read_positions(Scanner& s, Reader& r, const Record& record, void* out) {
  bool first = true;
  for (std::size_t i = 0; i < record.members().size(); ++i) {
    const Member& member = record.members()[i];
    bool more = false;
    if (!s.next_element(first, more)) return false;
    if (!more) {
      // The bracket stays unread, so each further turn meets it again and tests its own member. An
      // object refuses only absent required members; here whatever is not defaulted is refused,
      // with its own position as the length.
      if (member.presence() == Presence::kDefaulted) continue;
      return s.fail(invalid_length(i, record.counting()));
    }
    if (!member.ops().read(r, out)) return false;
  }
  // Surplus values are left to close_seq, which finds a comma where the bracket should be and so
  // refuses [1,2] for a record of one member.
  return true;
}

std::optional<std::size_t> find_name(std::span<const std::string_view> names,
                                     std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

// A variant's name where a string is read: unknown names are refused after the string.
bool read_identifier(Scanner& s, std::span<const std::string_view> names, std::size_t& index) {
  const int c = s.skip_space();
  if (c == Scanner::kEnd) return s.peek_error(kEofValue);
  if (c != '"') return s.invalid_type(kExpectVariant);
  s.eat();
  std::string_view name;
  if (!s.parse_string(name)) return false;
  if (const auto known = find_name(names, name)) {
    index = *known;
    return true;
  }
  // Placed at once, right after the closing quote. Left to the enclosing close_seq or close_map,
  // the place could move past a bracket eaten there.
  s.fail(unknown_variant(name, names));
  return s.fix();
}

// The tag, and every other member held back in order with its repeats.
bool read_tagged_members(Scanner& s, Reader& r, const Union& tagged, std::size_t& index,
                         Content& rest) {
  // Built in place, so the caller's wipe reaches what a failure leaves half read.
  auto& members = rest.data.emplace<Content::Map>();
  bool seen_tag = false;
  bool first = true;
  for (;;) {
    bool more = false;
    std::string_view key;
    if (!s.next_key(first, more, key)) return false;
    if (!more) break;
    // The tag may come last, so the other members cannot be read into their variant yet and are
    // buffered whatever the order.
    if (key == tagged.tag()) {
      if (seen_tag) return s.fail(duplicate_field(tagged.tag()));
      seen_tag = true;
      if (!s.parse_colon() || !read_identifier(s, tagged.names(), index)) return false;
      continue;
    }
    // The name is copied because reading the value may overwrite the buffer behind key. Repeats
    // are kept so that ContentReader::read_record can refuse one that the variant declares.
    auto& member = members.emplace_back(std::string(key), Content{});
    if (!s.parse_colon() || !r.read(member.second)) return false;
  }
  if (!seen_tag) return s.fail(missing_field(tagged.tag()));
  return true;
}

// The tag first, then the variant's values.
bool read_tagged_positions(Scanner& s, Reader& r, const Union& tagged, std::size_t& index,
                           Content& rest) {
  bool first = true;
  bool more = false;
  if (!s.next_element(first, more)) return false;
  if (!more) return s.fail(missing_field(tagged.tag()));
  // For ["a",1,2] this sets index to the position of "a", and the loop below holds back 1 and 2.
  // By now first is false, so each of them needs a comma before it.
  if (!read_identifier(s, tagged.names(), index)) return false;
  auto& values = rest.data.emplace<Content::Seq>();
  for (;;) {
    if (!s.next_element(first, more)) return false;
    if (!more) break;
    if (!r.read(values.emplace_back())) return false;
  }
  return true;
}

// A variant named by buffered content: by its name, or by its position as an integer.
bool content_identifier(const Content& content, std::span<const std::string_view> names,
                        std::size_t& index, std::string& error) {
  if (const auto* name = std::get_if<std::string>(&content.data)) {
    const auto found_index = find_name(names, *name);
    if (found_index) {
      index = *found_index;
      return true;
    }
    error = unknown_variant(*name, names);
    return false;
  }
  // Reached for a union's tag alone, since read_choice passes nothing but strings. With three
  // names, 2 is accepted and 3 refused; a signed or floating number falls through to the type
  // error.
  if (const auto* position = std::get_if<std::uint64_t>(&content.data)) {
    if (*position < names.size()) {
      index = static_cast<std::size_t>(*position);
      return true;
    }
    error = invalid_value(found(content), fmt::format("variant index 0 <= i < {}", names.size()));
    return false;
  }
  error = invalid_type(found(content), kExpectVariant);
  return false;
}

}  // namespace

bool Reader::read_record(const Record& record, void* out) {
  Scanner s(*this);
  const int c = s.skip_space();
  if (c == Scanner::kEnd) return s.peek_error(kEofValue);
  if (c != '[' && c != '{') return s.invalid_type(record.expecting());
  if (!s.enter()) return false;
  s.eat();
  // The members are read as the argument, so that work has ended, well or not, before close_seq
  // gives the level back.
  if (c == '[') return s.close_seq(read_positions(s, *this, record, out));
  return s.close_map(read_members(s, *this, record, out));
}

bool Reader::read_union(const Union& tagged, void* out) {
  Scanner s(*this);
  std::size_t index = 0;
  // What is held back may be a title or a text: zeroed however the read ends.
  struct HeldBack {
    Content content;
    ~HeldBack() { wipe_content(content); }
  } held;
  Content& rest = held.content;
  const int c = s.skip_space();
  if (c == Scanner::kEnd) return s.peek_error(kEofValue);
  if (c != '[' && c != '{') return s.invalid_type(tagged.expecting());
  if (!s.enter()) return false;
  s.eat();
  const bool ok = c == '[' ? s.close_seq(read_tagged_positions(s, *this, tagged, index, rest))
                           : s.close_map(read_tagged_members(s, *this, tagged, index, rest));
  // Past this point the tag has been read and index set, so the starting 0 is not mistaken for a
  // variant.
  if (!ok) return false;
  // The variant is read from what was held back, after the union's own brackets have closed:
  // its errors stand where the enclosing value places them.
  const Union::Variant& variant = tagged.variants()[index];
  ContentReader content(rest);
  // emplace runs first, as an argument, and the read then fills what it returned. A failed read
  // can therefore leave out holding a partly filled variant.
  if (content.read_record(variant.record(), variant.emplace(out))) return true;
  return s.fail(content.error());
}

bool Reader::read_choice(const Choice& choice, std::size_t& index) {
  Scanner s(*this);
  int c = s.skip_space();
  if (c == '"') return read_identifier(s, choice.names(), index);
  if (c != '{') return s.peek_error(c == Scanner::kEnd ? kEofValue : kExpectedValue);
  // {"name":null}
  if (!s.enter()) return false;
  s.eat();
  if (!read_identifier(s, choice.names(), index) || !s.parse_colon()) return false;
  c = s.skip_space();
  if (c == Scanner::kEnd) return s.peek_error(kEofValue);
  if (c != 'n') return s.invalid_type(kExpectUnit);
  s.eat();
  if (!s.parse_ident("ull")) return false;
  // The level is given back once null has been read. Exactly one member is allowed: in
  // {"a":null,"b":null} the comma fails the brace check below.
  s.leave();
  c = s.skip_space();
  if (c != '}') return s.error(c == Scanner::kEnd ? kEofObject : kExpectedValue);
  s.eat();
  return true;
}

bool ContentReader::read_record(const Record& record, void* out) {
  const auto& members = record.members();
  if (const auto* map = std::get_if<Content::Map>(&node_->data)) {
    std::uint64_t seen = 0;
    for (const auto& [key, value] : *map) {
      const auto index = record.find(key);
      if (!index) continue;
      const Member& member = members[*index];
      if (seen & bit(*index)) return fail(duplicate_field(member.name()));
      seen |= bit(*index);
      // A member's read starts from node_, which is not put back afterwards. The loop therefore
      // goes by map, and an enclosing read_record sets node_ anew before its next member.
      node_ = &value;
      if (!member.ops().read(*this, out)) return false;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (!(seen & bit(i)) && members[i].presence() == Presence::kRequired) {
        return fail(missing_field(members[i].name()));
      }
    }
    return true;
  }
  if (const auto* seq = std::get_if<Content::Seq>(&node_->data)) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i >= seq->size()) {
        if (members[i].presence() == Presence::kDefaulted) continue;
        return fail(invalid_length(i, record.counting()));
      }
      node_ = &(*seq)[i];
      if (!members[i].ops().read(*this, out)) return false;
    }
    // Values beyond the members are refused as the streaming reader refuses them.
    if (seq->size() > members.size()) return fail(std::string(kTrailingCharacters));
    return true;
  }
  return fail(invalid_type(found(*node_), record.expecting()));
}

bool ContentReader::read_union(const Union& tagged, void* out) {
  std::size_t index = 0;
  Content rest;
  if (const auto* map = std::get_if<Content::Map>(&node_->data)) {
    Content::Map members;
    bool seen_tag = false;
    for (const auto& [key, value] : *map) {
      if (key != tagged.tag()) {
        members.emplace_back(key, value);
        continue;
      }
      if (seen_tag) return fail(duplicate_field(tagged.tag()));
      seen_tag = true;
      std::string error;
      if (!content_identifier(value, tagged.names(), index, error)) return fail(std::move(error));
    }
    if (!seen_tag) return fail(missing_field(tagged.tag()));
    rest.data = std::move(members);
  } else if (const auto* seq = std::get_if<Content::Seq>(&node_->data)) {
    // Guards front() and begin() + 1 below, which need at least one value.
    if (seq->empty()) return fail(missing_field(tagged.tag()));
    std::string error;
    if (!content_identifier(seq->front(), tagged.names(), index, error))
      return fail(std::move(error));
    // Without the tag, positions count from the variant's first member: ["a",1] leaves [1], and a
    // missing second required member is reported as length 1.
    rest.data = Content::Seq(seq->begin() + 1, seq->end());
  } else {
    return fail(invalid_type(found(*node_), tagged.expecting()));
  }
  const Union::Variant& variant = tagged.variants()[index];
  // A separate reader, so that reading the members does not move this one's node_.
  ContentReader content(rest);
  if (content.read_record(variant.record(), variant.emplace(out))) return true;
  return fail(content.error());
}

bool ContentReader::read_choice(const Choice& choice, std::size_t& index) {
  std::string error;
  if (std::holds_alternative<std::string>(node_->data)) {
    return content_identifier(*node_, choice.names(), index, error) || fail(std::move(error));
  }
  const auto* map = std::get_if<Content::Map>(&node_->data);
  if (!map) return fail(invalid_type(found(*node_), "string or map"));
  // Also covers the empty map, for which front() below would be undefined.
  if (map->size() != 1) return fail(invalid_value(found(*node_), "map with a single key"));
  const auto& [name, value] = map->front();
  const auto found_index = find_name(choice.names(), name);
  if (!found_index) return fail(unknown_variant(name, choice.names()));
  // Written before the value is checked, so index may have changed even when the result is false.
  index = *found_index;
  const auto* members = std::get_if<Content::Map>(&value.data);
  // An empty map counts as no value, so {"a":{}} is accepted here, while Reader::read_choice takes
  // null alone.
  if (std::holds_alternative<std::nullptr_t>(value.data) || (members && members->empty())) {
    return true;
  }
  return fail(invalid_type(found(value), kExpectUnit));
}

}  // namespace tsl::json
