#pragma once
// Records declared once: member names in declaration order, their C++ types, and whether each
// may be absent. The one declaration drives reading (object form and array form, from JSON input
// or from buffered content) and writing, so the two cannot drift apart.
//
//   struct KdfParams { std::uint32_t m_cost_kib = 0; std::uint32_t t_cost = 0; ... };
//
//   // Beside the struct, found by argument-dependent lookup wherever a KdfParams is read or
//   // written, also as a member of another record:
//   const json::Record& json_record(const KdfParams*) {
//     static const json::Record record("struct KdfParams",
//         json::required("m_cost_kib", &KdfParams::m_cost_kib),
//         json::required("t_cost", &KdfParams::t_cost),
//         json::required("p_cost", &KdfParams::p_cost));
//     return record;
//   }
//
//   Result<KdfParams> params = json::parse<KdfParams>(text);   // the whole input, one value
//   std::string text = json::encode(*params);                   // compact, declaration order
//
// Members that may be absent are declared with json::optional (a std::optional the array form
// must still give, as null) or json::defaulted (absent keeps the member's initializer; the array
// form may stop before it). Named choices and tagged unions are declared the same way, in the
// namespace of the enum or of the variant's records:
//
//   const json::Choice& json_choice(const SnapshotKind*) {
//     static const json::Choice kinds{"manual", "automatic", "deletion", "conflict"};
//     return kinds;
//   }
//   using Entry = std::variant<PlainEntry, SealedEntry>;  // declared records, in tag order
//   const json::Union& json_union(const Entry*) {
//     static const json::Union entry =
//         json::tagged<Entry>("kind", "internally tagged enum Entry", {"plain", "sealed"});
//     return entry;
//   }
//
// A member's C++ type gives its JSON form: bool; std::uint16_t, std::uint32_t, std::uint64_t,
// std::int64_t; std::string (texts, item ids in text form); std::vector<T> (lists, of texts or of
// records; std::vector<std::uint8_t> and SecureBytes are byte strings); std::set<std::string>;
// std::array<std::uint8_t, 16> (ids as 16 numbers); std::pair<A, B>; std::optional<T>;
// std::map<std::string, T>; Value; a declared record (json_record), named choice (json_choice,
// an enum whose values count from 0 in the order of its names) or tagged union (json_union, a
// std::variant of declared records).
#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/secure.h"
#include "json/content.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace tsl::json {

// How a member may be absent when read.
enum class Presence {
  kRequired,   // absent: "missing field `{}`"; an array form must reach it
  kOptional,   // a std::optional: absent or null is none; an array form must still give it
  kDefaulted,  // absent: keeps the value the record starts with; an array form may stop before it
};

class Member {
 public:
  // What the member's C++ type does; made by `required`, `optional` and `defaulted`.
  class Ops {
   public:
    virtual ~Ops() = default;
    virtual bool read(Reader& source, void* record) const = 0;
    virtual bool read(ContentReader& source, void* record) const = 0;
    virtual void write(Writer& out, const void* record) const = 0;
  };

  Member(std::string_view name, Presence presence, std::unique_ptr<const Ops> ops)
      : name_(name), presence_(presence), ops_(std::move(ops)) {}

  std::string_view name() const { return name_; }
  Presence presence() const { return presence_; }
  const Ops& ops() const { return *ops_; }

 private:
  std::string_view name_;
  Presence presence_;
  std::unique_ptr<const Ops> ops_;
};

namespace detail {
template <class R>
inline constexpr char kRecordKey = 0;
}  // namespace detail

// A member of record type R, as `required`, `optional` and `defaulted` give it.
template <class R>
struct MemberOf {
  Member member;
};

class Record {
 public:
  // `expecting` names the record in type errors ("struct NoteMeta"); the counting text of short
  // arrays adds the number of members ("struct NoteMeta with 12 elements").
  template <class R, class... Rs>
  explicit Record(std::string_view expecting, MemberOf<R> first, MemberOf<Rs>... rest)
      : key_(&detail::kRecordKey<R>), expecting_(expecting) {
    static_assert((std::is_same_v<R, Rs> && ...), "every member belongs to the same struct");
    members_.reserve(1 + sizeof...(Rs));
    members_.push_back(std::move(first.member));
    (members_.push_back(std::move(rest.member)), ...);
    finish();
  }

  // A record without members: a tagged union's variant that carries nothing but its tag.
  template <class R>
  Record(std::string_view expecting, std::type_identity<R>) : key_(&detail::kRecordKey<R>), expecting_(expecting) {
    finish();
  }

  std::string_view expecting() const { return expecting_; }
  const std::string& counting() const { return counting_; }
  const std::vector<Member>& members() const { return members_; }
  // The index of the member of that name, or nothing.
  std::optional<std::size_t> find(std::string_view name) const;

  template <class R>
  bool describes() const {
    return key_ == &detail::kRecordKey<R>;
  }

  // The object: every member, in declaration order.
  void write(Writer& out, const void* record) const;
  // The members without the braces, for a tagged union that puts its tag before them.
  void write_members(Writer& out, const void* record) const;

 private:
  void finish();

  const char* key_;
  std::string_view expecting_;
  std::string counting_;
  std::vector<Member> members_;
};

// One name of a fixed list, written as the name, read as the name or as {"name":null}.
class Choice {
 public:
  Choice(std::initializer_list<std::string_view> names) : names_(names) {}

  std::span<const std::string_view> names() const { return names_; }

 private:
  std::vector<std::string_view> names_;
};

// A tagged union: an object whose tag member (anywhere in it) names the variant, or an array
// whose first element does; the other members are then read as the variant's record.
class Union {
 public:
  struct Variant {
    std::string_view name;
    const Record& (*record)();
    void* (*emplace)(void* value);  // makes the variant current, answers its record
  };

  Union(std::string_view tag, std::string_view expecting, std::vector<Variant> variants,
        std::size_t (*index)(const void*), const void* (*current)(const void*));

  std::string_view tag() const { return tag_; }
  // "internally tagged enum Message"
  std::string_view expecting() const { return expecting_; }
  const std::vector<Variant>& variants() const { return variants_; }
  std::span<const std::string_view> names() const { return names_; }

  // The tag member first, then the variant's members.
  void write(Writer& out, const void* value) const;

 private:
  std::string_view tag_;
  std::string_view expecting_;
  std::vector<Variant> variants_;
  std::vector<std::string_view> names_;
  std::size_t (*index_)(const void*);
  const void* (*current_)(const void*);
};

// How one C++ type reads and writes.
template <class T>
struct Codec;

template <class T>
concept DeclaredRecord = requires(const T* p) {
  { json_record(p) } -> std::same_as<const Record&>;
};
template <class T>
concept DeclaredChoice = std::is_enum_v<T> && requires(const T* p) {
  { json_choice(p) } -> std::same_as<const Choice&>;
};
template <class T>
concept DeclaredUnion = requires(const T* p) {
  { json_union(p) } -> std::same_as<const Union&>;
};

namespace detail {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class R, class T>
class Field final : public Member::Ops {
 public:
  explicit Field(T R::*field) : field_(field) {}
  bool read(Reader& source, void* record) const override {
    return Codec<T>::read(source, static_cast<R*>(record)->*field_);
  }
  bool read(ContentReader& source, void* record) const override {
    return Codec<T>::read(source, static_cast<R*>(record)->*field_);
  }
  void write(Writer& out, const void* record) const override {
    Codec<T>::write(out, static_cast<const R*>(record)->*field_);
  }

 private:
  T R::*field_;
};

template <class R, class T>
MemberOf<R> member(std::string_view name, Presence presence, T R::*field) {
  return {Member(name, presence, std::make_unique<Field<R, T>>(field))};
}

// Reads the elements of a sequence one by one with `each(source)`.
template <class Source, class Each>
bool read_elements(Source& source, std::string_view expecting, Each&& each) {
  typename Source::Seq seq;
  if (!source.begin_seq(seq, expecting)) return false;
  bool ok = true;
  for (;;) {
    bool more = false;
    if (!source.next_element(seq, more)) {
      ok = false;
      break;
    }
    if (!more) break;
    if (!each(source)) {
      ok = false;
      break;
    }
  }
  return source.end_seq(seq, ok);
}

// Reads exactly `count` elements with `each(source, i)`; a shorter sequence fails with its length.
template <class Source, class Each>
bool read_fixed(Source& source, std::size_t count, std::string_view expecting, Each&& each) {
  typename Source::Seq seq;
  if (!source.begin_seq(seq, expecting)) return false;
  bool ok = true;
  for (std::size_t i = 0; ok && i < count; ++i) {
    bool more = false;
    ok = source.next_element(seq, more) &&
         (more ? each(source, i) : source.fail_length(i, expecting));
  }
  return source.end_seq(seq, ok);
}

inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectMap = "a map";
inline constexpr std::string_view kExpectPair = "a tuple of size 2";

template <std::size_t N>
const std::string& array_expecting() {
  static const std::string text = "an array of length " + std::to_string(N);
  return text;
}

// A byte string of secret bytes: read through a buffer that is wiped whenever it grows, so no
// copy of the bytes outlives the read.
bool read_secret(Reader& source, SecureBytes& out);
bool read_secret(ContentReader& source, SecureBytes& out);

}  // namespace detail

// A member that must be present.
template <class R, class T>
MemberOf<R> required(std::string_view name, T R::*field) {
  static_assert(!detail::kIsOptional<T>, "a std::optional member is declared with json::optional");
  return detail::member(name, Presence::kRequired, field);
}

// A member that may be absent or null (none); the array form must still give it.
template <class R, class T>
MemberOf<R> optional(std::string_view name, std::optional<T> R::*field) {
  return detail::member(name, Presence::kOptional, field);
}

// A member that may be absent, taking the value the record starts with (its member initializer).
template <class R, class T>
MemberOf<R> defaulted(std::string_view name, T R::*field) {
  return detail::member(name, Presence::kDefaulted, field);
}

// A tagged union over std::variant V: the tag member's name, the expecting text and the names of
// the variants in the order of the variant's alternatives.
template <class V>
Union tagged(std::string_view tag, std::string_view expecting,
             const std::array<std::string_view, std::variant_size_v<V>>& names) {
  const auto variants = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::vector<Union::Variant>{Union::Variant{
        names[I],
        +[]() -> const Record& {
          using Alternative = std::variant_alternative_t<I, V>;
          const Record& record = json_record(static_cast<const Alternative*>(nullptr));
          assert(record.describes<Alternative>());
          return record;
        },
        +[](void* value) -> void* { return &static_cast<V*>(value)->template emplace<I>(); },
    }...};
  };
  return Union(
      tag, expecting, variants(std::make_index_sequence<std::variant_size_v<V>>()),
      +[](const void* value) { return static_cast<const V*>(value)->index(); },
      +[](const void* value) {
        return std::visit([](const auto& v) { return static_cast<const void*>(&v); },
                          *static_cast<const V*>(value));
      });
}

template <class T>
requires std::same_as<T, bool> || std::same_as<T, std::uint8_t> || std::same_as<T, std::uint16_t> ||
    std::same_as<T, std::uint32_t> || std::same_as<T, std::uint64_t> ||
    std::same_as<T, std::int64_t>
struct Codec<T> {
  template <class Source>
  static bool read(Source& source, T& out) {
    return source.read(out);
  }
  static void write(Writer& out, T value) {
    if constexpr (std::is_same_v<T, bool>) {
      out.boolean(value);
    } else if constexpr (std::is_signed_v<T>) {
      out.number(static_cast<std::int64_t>(value));
    } else {
      out.number(static_cast<std::uint64_t>(value));
    }
  }
};

template <>
struct Codec<std::string> {
  template <class Source>
  static bool read(Source& source, std::string& out) {
    return source.read(out);
  }
  static void write(Writer& out, const std::string& value) { out.string(value); }
};

template <>
struct Codec<Value> {
  template <class Source>
  static bool read(Source& source, Value& out) {
    return source.read(out);
  }
  static void write(Writer& out, const Value& value) { out.value(value); }
};

// Read only: what a tagged union holds back until its tag is known.
template <>
struct Codec<Content> {
  template <class Source>
  static bool read(Source& source, Content& out) {
    return source.read(out);
  }
};

template <class T>
struct Codec<std::optional<T>> {
  template <class Source>
  static bool read(Source& source, std::optional<T>& out) {
    bool is_null = false;
    if (!source.read_null(is_null)) return false;
    if (is_null) {
      out.reset();
      return true;
    }
    return Codec<T>::read(source, out.emplace());
  }
  static void write(Writer& out, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(out, *value);
    } else {
      out.null();
    }
  }
};

template <class T>
struct Codec<std::vector<T>> {
  template <class Source>
  static bool read(Source& source, std::vector<T>& out) {
    out.clear();
    return detail::read_elements(source, detail::kExpectSequence, [&out](Source& s) {
      return Codec<T>::read(s, out.emplace_back());
    });
  }
  static void write(Writer& out, const std::vector<T>& value) {
    out.begin_array();
    for (const T& item : value) Codec<T>::write(out, item);
    out.end_array();
  }
};

template <>
struct Codec<SecureBytes> {
  template <class Source>
  static bool read(Source& source, SecureBytes& out) {
    return detail::read_secret(source, out);
  }
  static void write(Writer& out, const SecureBytes& value) {
    out.begin_array();
    for (std::uint8_t b : value.view()) out.number(static_cast<std::uint64_t>(b));
    out.end_array();
  }
};

// Sorted and without repeats, whatever the input held.
template <class T>
struct Codec<std::set<T>> {
  template <class Source>
  static bool read(Source& source, std::set<T>& out) {
    out.clear();
    return detail::read_elements(source, detail::kExpectSequence, [&out](Source& s) {
      T item{};
      if (!Codec<T>::read(s, item)) return false;
      out.insert(std::move(item));
      return true;
    });
  }
  static void write(Writer& out, const std::set<T>& value) {
    out.begin_array();
    for (const T& item : value) Codec<T>::write(out, item);
    out.end_array();
  }
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  template <class Source>
  static bool read(Source& source, std::array<T, N>& out) {
    return detail::read_fixed(
        source, N, detail::array_expecting<N>(),
        [&out](Source& s, std::size_t i) { return Codec<T>::read(s, out[i]); });
  }
  static void write(Writer& out, const std::array<T, N>& value) {
    out.begin_array();
    for (const T& item : value) Codec<T>::write(out, item);
    out.end_array();
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  template <class Source>
  static bool read(Source& source, std::pair<A, B>& out) {
    return detail::read_fixed(source, 2, detail::kExpectPair, [&out](Source& s, std::size_t i) {
      return i == 0 ? Codec<A>::read(s, out.first) : Codec<B>::read(s, out.second);
    });
  }
  static void write(Writer& out, const std::pair<A, B>& value) {
    out.begin_array();
    Codec<A>::write(out, value.first);
    Codec<B>::write(out, value.second);
    out.end_array();
  }
};

// A name given twice keeps its last value.
template <class T, class Compare>
struct Codec<std::map<std::string, T, Compare>> {
  template <class Source>
  static bool read(Source& source, std::map<std::string, T, Compare>& out) {
    out.clear();
    typename Source::Map map;
    if (!source.begin_map(map, detail::kExpectMap)) return false;
    bool ok = true;
    std::string key;
    for (;;) {
      bool more = false;
      if (!source.next_entry(map, more, key)) {
        ok = false;
        break;
      }
      if (!more) break;
      T item{};
      if (!Codec<T>::read(source, item)) {
        ok = false;
        break;
      }
      out.insert_or_assign(key, std::move(item));
    }
    return source.end_map(map, ok);
  }
  static void write(Writer& out, const std::map<std::string, T, Compare>& value) {
    out.begin_object();
    for (const auto& [name, item] : value) {
      out.key(name);
      Codec<T>::write(out, item);
    }
    out.end_object();
  }
};

template <DeclaredRecord T>
struct Codec<T> {
  template <class Source>
  static bool read(Source& source, T& out) {
    const Record& record = json_record(static_cast<const T*>(&out));
    assert(record.describes<T>());
    return source.read_record(record, &out);
  }
  static void write(Writer& out, const T& value) { json_record(&value).write(out, &value); }
};

template <DeclaredChoice T>
struct Codec<T> {
  template <class Source>
  static bool read(Source& source, T& out) {
    std::size_t index = 0;
    if (!source.read_choice(json_choice(static_cast<const T*>(&out)), index)) return false;
    out = static_cast<T>(index);
    return true;
  }
  static void write(Writer& out, T value) {
    out.string(json_choice(&value).names()[static_cast<std::size_t>(value)]);
  }
};

template <DeclaredUnion T>
struct Codec<T> {
  template <class Source>
  static bool read(Source& source, T& out) {
    return source.read_union(json_union(static_cast<const T*>(&out)), &out);
  }
  static void write(Writer& out, const T& value) { json_union(&value).write(out, &value); }
};

// The whole input: one value of T with nothing but white space around it. Strings must be valid
// UTF-8. The error is the reader's text with its line and column.
template <class T>
Result<T> parse(std::span<const std::uint8_t> input) {
  Reader reader(input);
  Result<T> result{T{}};
  if (!Codec<T>::read(reader, *result) || !reader.finish()) result = fail(reader.error_text());
  return result;
}

template <class T>
Result<T> parse(std::string_view text) {
  return parse<T>(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A T from a value parsed and buffered before (a tagged union's members); errors carry no place.
template <class T>
Result<T> parse(const Content& content) {
  ContentReader reader(content);
  Result<T> result{T{}};
  if (!Codec<T>::read(reader, *result)) result = fail(reader.error());
  return result;
}

// Appends the compact JSON of the value.
template <class T>
void append(const T& value, std::string& out) {
  Writer writer(out);
  Codec<T>::write(writer, value);
}

template <class T>
std::string encode(const T& value) {
  std::string out;
  append(value, out);
  return out;
}

}  // namespace tsl::json
